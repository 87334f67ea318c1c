#include <iostream>

#include "RegTool.h"

// Passes the arguments after the program name, with the standard streams, and exits with
// RunRegTool's status.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunRegTool(args, std::cin, std::cout, std::cerr);
}

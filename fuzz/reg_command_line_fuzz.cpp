// korvantis-reg arguments: the input split at zero bytes into arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "RegCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(data[i]));
  }
  const RegCommandParse p = ParseRegCommand(args);
  if (p.ok && p.command.operation != RegCommand::kHelp) FullKeyName(p.command);
  return 0;
}

// korvantis-reg: queries, adds and deletes values of the registry store.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Exit codes.
inline constexpr int kRegToolOk = 0;
inline constexpr int kRegToolFailed = 1;  // not found, access denied, damaged hive, cancelled
inline constexpr int kRegToolSyntax = 2;

// Runs one command (args without the program name). Texts are UTF-8 on the streams;
// questions (without /f) are answered on in.
int RunRegTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err);

// korvantis-reg arguments, the input split at zero bytes into arguments. A command line
// is either refused with one reason or read as a command with a known root and a clean
// key path; the command written out in full (full key name, each option once) reads
// back as the same command.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "RegCommand.h"
#include "fuzz/FuzzCheck.h"

const char* const kFuzzTarget = "reg_command_line";

namespace {

bool Same(const RegCommand& a, const RegCommand& b) {
  return a.operation == b.operation && a.root == b.root && a.root_name == b.root_name &&
         a.sub_key == b.sub_key && a.has_value == b.has_value && a.value_name == b.value_name &&
         a.all_values == b.all_values && a.recursive == b.recursive && a.force == b.force &&
         a.type == b.type && a.has_data == b.has_data && a.data == b.data;
}

std::vector<std::string> Written(const RegCommand& c) {
  const char* operation = c.operation == RegCommand::kQuery ? "query"
                          : c.operation == RegCommand::kAdd ? "add"
                                                            : "delete";
  std::vector<std::string> args{operation, FullKeyName(c)};
  if (c.has_value && c.value_name.empty()) args.push_back("/ve");
  if (c.has_value && !c.value_name.empty()) args.insert(args.end(), {"/v", c.value_name});
  if (c.all_values) args.push_back("/va");
  if (c.recursive) args.push_back("/s");
  if (c.force) args.push_back("/f");
  if (c.operation == RegCommand::kAdd && c.has_value) args.insert(args.end(), {"/t", c.type});
  if (c.has_data) args.insert(args.end(), {"/d", c.data});
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(data[i]));
  }
  const RegCommandParse p = ParseRegCommand(args);
  if (!p.ok) {
    // Either a message, or a "--" word of the command line that is none of ours.
    if (p.error.empty() == p.unknown_option.empty()) Broken("a refusal without one reason");
    if (!p.unknown_option.empty() &&
        (!p.unknown_option.starts_with("--") ||
         std::find(args.begin(), args.end(), p.unknown_option) == args.end()))
      Broken("an unknown option that was not given");
    return 0;
  }
  const RegCommand& c = p.command;
  if (c.operation == RegCommand::kHelp || c.operation == RegCommand::kVersion) return 0;

  static const char* const kRoots[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",
                                       "HKEY_LOCAL_MACHINE",    "HKEY_USERS",
                                       "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG"};
  if (c.root < 0 || c.root > 5 || c.root == 4 || c.root_name != kRoots[c.root])
    Broken("an unknown root");
  if (!c.sub_key.empty() && (c.sub_key.front() == '\\' || c.sub_key.back() == '\\' ||
                             c.sub_key.find("\\\\") != std::string::npos))
    Broken("a key path with an empty name");
  if (c.has_value && c.all_values) Broken("one value and all values at once");
  if (c.operation != RegCommand::kAdd && (c.type != "REG_SZ" || c.has_data))
    Broken("a type or data outside add");
  if (c.operation == RegCommand::kAdd && !c.has_value && (c.type != "REG_SZ" || c.has_data))
    Broken("a type or data without a value name");

  const RegCommandParse again = ParseRegCommand(Written(c));
  if (!again.ok || !Same(again.command, c)) Broken("the command written out reads back different");
  return 0;
}

// The command line of korvantis-reg, in the habit of reg.exe.
#pragma once

#include <string>
#include <vector>

struct RegCommand {
  enum Operation { kHelp, kVersion, kQuery, kAdd, kDelete };
  Operation operation = kHelp;
  // Root index as the predefined handles number them (0 HKEY_CLASSES_ROOT ..
  // 5 HKEY_CURRENT_CONFIG) and its full name; the path below it without a leading
  // or trailing "\". Texts as typed (UTF-8).
  int root = -1;
  std::string root_name;
  std::string sub_key;
  bool has_value = false;  // /v NAME or /ve (the default value: empty name)
  std::string value_name;
  bool all_values = false;  // /va
  bool recursive = false;   // /s
  bool force = false;       // /f
  std::string type = "REG_SZ";
  bool has_data = false;
  std::string data;
};

struct RegCommandParse {
  bool ok = false;
  std::string error;  // the line to show after "ERROR: "
  // A word starting with "--" that is none of ours, reported in the GNU form instead.
  std::string unknown_option;
  RegCommand command;
};

// args without the program name. Options start with "/" or "-", any letter case;
// "--help" and "--version" stand alone.
RegCommandParse ParseRegCommand(const std::vector<std::string>& args);

// The full key name "HKEY_...\sub\key" of a command.
std::string FullKeyName(const RegCommand& command);

/*
 * Turns reg.exe-style arguments into a RegCommand. The first word picks help, version or an
 * operation; the second must be a key, which SplitKey maps to a root and a path; the remaining
 * words are options that each operation accepts or refuses. A failure comes back either as an
 * error line (Fail) or, for an unknown "--" word, as unknown_option (UnknownOption), with ok false
 * in both cases.
 */
#include "RegCommand.h"

#include <cctype>

namespace {

struct RootSpelling {
  const char* short_name;
  const char* full_name;
  int root;
};

// Both spellings of each root are accepted in any letter case; the third field is the index stored
// in RegCommand::root.
constexpr RootSpelling kRoots[] = {
    {"HKCR", "HKEY_CLASSES_ROOT", 0},   {"HKCU", "HKEY_CURRENT_USER", 1},
    {"HKLM", "HKEY_LOCAL_MACHINE", 2},  {"HKU", "HKEY_USERS", 3},
    {"HKCC", "HKEY_CURRENT_CONFIG", 5},
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsOption(const std::string& arg) {
  return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-');
}

RegCommandParse Fail(std::string error) {
  RegCommandParse r;
  r.error = std::move(error);
  return r;
}

bool IsLongOption(const std::string& arg) {
  return arg.starts_with("--");
}

RegCommandParse UnknownOption(const std::string& arg) {
  RegCommandParse r;
  r.unknown_option = arg;
  return r;
}

// "ROOT\sub\key": false when the root is not known or the path has an empty name.
bool SplitKey(const std::string& key, RegCommand& c) {
  // Relies on c.root starting at -1, so an unmatched root is caught; a key with no "\" is all
  // root, e.g. "hklm" gives HKEY_LOCAL_MACHINE with an empty sub_key.
  size_t slash = key.find('\\');
  std::string root = Upper(key.substr(0, slash));
  for (const RootSpelling& r : kRoots) {
    if (root == r.short_name || root == r.full_name) {
      c.root = r.root;
      c.root_name = r.full_name;
    }
  }
  if (c.root < 0) return false;
  std::string sub = slash == std::string::npos ? std::string() : key.substr(slash + 1);
  while (!sub.empty() && sub.back() == '\\') sub.pop_back();
  // Trailing "\" are stripped first, so "HKCU\Software\" passes as "Software", while
  // "HKCU\\Software" and "HKCU\a\\b" have an empty name and fail.
  if (!sub.empty() && (sub.front() == '\\' || sub.find("\\\\") != std::string::npos)) return false;
  c.sub_key = sub;
  return true;
}

}  // namespace

// For example, root HKEY_CURRENT_USER with sub_key "Software" gives "HKEY_CURRENT_USER\Software",
// and an empty sub_key gives the root name alone.
std::string FullKeyName(const RegCommand& command) {
  return command.sub_key.empty() ? command.root_name : command.root_name + "\\" + command.sub_key;
}

RegCommandParse ParseRegCommand(const std::vector<std::string>& args) {
  RegCommandParse result;
  RegCommand& c = result.command;
  if (args.empty()) return Fail("Invalid syntax.");
  const std::string op = Upper(args[0]);
  // Plain help leaves operation at its default kHelp; upper-casing lets "--Help" and "/h" match
  // too.
  if (op == "/?" || op == "-?" || op == "/H" || op == "-H" || op == "--HELP") {
    result.ok = true;
    return result;
  }
  if (op == "--VERSION") {
    c.operation = RegCommand::kVersion;
    result.ok = true;
    return result;
  }
  // An unknown "--" word is checked before the operation names, so it is reported in the GNU form
  // rather than as "Invalid syntax."
  if (IsLongOption(args[0])) return UnknownOption(args[0]);
  if (op == "QUERY") {
    c.operation = RegCommand::kQuery;
  } else if (op == "ADD") {
    c.operation = RegCommand::kAdd;
  } else if (op == "DELETE") {
    c.operation = RegCommand::kDelete;
  } else {
    return Fail("Invalid syntax.");
  }
  if (args.size() >= 2 && (args[1] == "/?" || args[1] == "-?")) {
    c.operation = RegCommand::kHelp;
    result.ok = true;
    return result;
  }
  if (args.size() >= 2 && IsLongOption(args[1])) return UnknownOption(args[1]);
  // A lone "/" or "-" is not an option by IsOption, so it reaches SplitKey and fails as a key
  // name.
  if (args.size() < 2 || IsOption(args[1])) return Fail("Invalid syntax.");
  if (!SplitKey(args[1], c)) return Fail("Invalid key name.");

  bool has_type = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (IsLongOption(args[i])) return UnknownOption(args[i]);
    if (!IsOption(args[i])) return Fail("Invalid syntax.");
    // Only the first character is dropped, so "/v" and "-V" both read as "V".
    const std::string opt = Upper(args[i].substr(1));
    // The argument check comes before the operation check, so a trailing "/t" fails even for
    // QUERY; the next word is always taken as the argument, even one like "/f".
    const bool needs_argument = opt == "V" || opt == "T" || opt == "D";
    if (needs_argument && i + 1 >= args.size()) return Fail("Invalid syntax.");
    // /v and /ve exclude each other and /va; /ve sets has_value with an empty value_name for the
    // default value.
    if (opt == "V" || opt == "VE") {
      if (c.has_value || c.all_values) return Fail("Invalid syntax.");
      c.has_value = true;
      if (opt == "V") c.value_name = args[++i];
    } else if (opt == "VA" && c.operation == RegCommand::kDelete) {
      if (c.has_value || c.all_values) return Fail("Invalid syntax.");
      c.all_values = true;
    } else if (opt == "S" && c.operation == RegCommand::kQuery) {
      c.recursive = true;
    } else if (opt == "F" && c.operation != RegCommand::kQuery) {
      c.force = true;
    } else if (opt == "T" && c.operation == RegCommand::kAdd) {
      if (has_type) return Fail("Invalid syntax.");
      has_type = true;
      c.type = Upper(args[++i]);
    } else if (opt == "D" && c.operation == RegCommand::kAdd) {
      if (c.has_data) return Fail("Invalid syntax.");
      c.has_data = true;
      c.data = args[++i];
    } else {
      return Fail("Invalid syntax.");
    }
  }
  // ADD with /t or /d but neither /v nor /ve is refused, because the type and data need a value
  // name to apply to.
  if (c.operation == RegCommand::kAdd && (has_type || c.has_data) && !c.has_value)
    return Fail("Invalid syntax.");
  result.ok = true;
  return result;
}

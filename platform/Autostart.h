// The registry's Run lists as XDG autostart entries, so that "start with Windows" means
// "start at desktop login".
//
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run is the machine's
// autostart folder (the first of $XDG_CONFIG_DIRS, else /etc/xdg, + "/autostart");
// the same key of HKEY_CURRENT_USER is the user's ($XDG_CONFIG_HOME, else ~/.config,
// + "/autostart"). Each value is one file "<value name>.desktop" whose Exec line starts
// the command line held in the value; the value's own data and type are kept in the
// entry too, so they read back byte for byte. Entries that this store did not write
// are other programs' and are neither shown nor touched.
//
// Names and data here are UTF-8; the registry calls convert from the ANSI code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace autostart {

enum class List { kMachine, kUser };

// The list a registry key stands for: root (hive::Root) and names below it, compared
// without regard to letter case.
std::optional<List> ListOfKey(int root, const std::vector<std::string>& path);
// True for a path strictly below a list's key; a list has no sub-keys.
bool BelowList(int root, const std::vector<std::string>& path);

std::string Directory(List list);

struct Entry {
  std::string name;   // the value name; "" is the key's default value
  uint32_t type = 0;  // REG_SZ or REG_EXPAND_SZ
  std::string data;   // the value's bytes, usually the text and its closing zero
  std::string file;   // its file in the folder, once stored
};

// Whether a value can be stored: string types only, with no zero but a closing one.
bool Storable(uint32_t type, std::string_view data);

// "<name>.desktop", bytes that do not belong in a file name percent-encoded; empty when
// the name is too long for a file name.
std::string FileName(std::string_view value_name);

// The Exec value that runs a Windows-style command line: a program, quoted when it holds
// blanks, and its arguments; with expand, %VAR% takes the variable's value at login.
std::string ExecValue(std::string_view command_line, bool expand);

// The desktop entry of a value, and the value back from one (nothing when the text is
// not an entry of this store).
std::string Format(const Entry& entry);
std::optional<Entry> Parse(std::string_view text);

// Results are Windows error numbers.

// 0 when entries may be written: the folder, or the nearest folder that exists above
// it, is writable. Else ERROR_ACCESS_DENIED.
uint32_t CheckWritable(List list);

// The list's values in file name order. A missing folder is an empty list.
uint32_t Values(List list, std::vector<Entry>& out);
uint32_t Find(List list, std::string_view name, Entry& out);  // ERROR_FILE_NOT_FOUND

// Writes a value, replacing one of that name (in any letter case, keeping its name).
// A file of that name that is not this store's is left alone: ERROR_ACCESS_DENIED.
uint32_t Set(List list, const Entry& entry);
uint32_t Remove(List list, std::string_view name);  // ERROR_FILE_NOT_FOUND when absent
uint32_t Clear(List list);

}  // namespace autostart

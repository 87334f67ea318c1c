// One registry hive in memory and its REGEDIT4 text form.
//
// File form (UTF-8):
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Orlanvey\Korvantis\Application]
//   "Data Path"="C:\\Program Files\\Korvantis\\Data\\New Company"
//   @="the key's default value"
//   "Count"=dword:0000000a
//   "Blob"=hex:01,02,ff
//   "Path"=hex(2):25,54,45,4d,50,25,00
//
// Names and texts are UTF-8 here; so are the data bytes of the string types (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ), which the registry calls convert to and from the ANSI
// code page. Key and value names compare without regard to letter case.
//
// Files come from outside: parsing keeps the registry's limits and walks no tree by
// recursion, so that no file can exhaust the stack or make a write balloon.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hive {

// Value types, as the registry numbers them.
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kSz = 1;
inline constexpr uint32_t kExpandSz = 2;
inline constexpr uint32_t kBinary = 3;
inline constexpr uint32_t kDword = 4;
inline constexpr uint32_t kMultiSz = 7;

// The registry's limits, as on Windows: a key lies at most 512 levels below its root,
// a key name has at most 255 characters and a value name at most 16,383.
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;

// A hive file is at most this size, as read and as written; parsing also refuses a file
// whose key lines alone, written out with their full paths, would exceed it.
inline constexpr size_t kMaxHiveBytes = 8 << 20;

struct Value {
  std::string name;  // "" is the key's default value
  uint32_t type = kNone;
  std::string data;  // raw bytes
};

class Key {
 public:
  explicit Key(std::string name);
  // Takes the tree below apart without recursion: its depth comes from a file.
  ~Key();
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  const std::string& Name() const { return name_; }
  const std::vector<std::unique_ptr<Key>>& SubKeys() const { return subkeys_; }
  const std::vector<Value>& Values() const { return values_; }

  Key* FindSubKey(std::string_view name) const;
  // The sub-key of that name, made when missing. Sub-keys are kept in name order.
  Key& AddSubKey(std::string_view name);
  // Removes a sub-key with everything below it; false when there is none.
  bool RemoveSubKey(std::string_view name);

  const Value* FindValue(std::string_view name) const;
  // Sets a value, keeping its place when it exists already.
  void SetValue(std::string_view name, uint32_t type, std::string data);
  bool RemoveValue(std::string_view name);
  // Removes every sub-key and value.
  void Clear();

 private:
  // Position of the sub-key whose folded name is folded, or where it would go.
  std::vector<std::unique_ptr<Key>>::const_iterator LowerBound(const std::string& folded) const;
  size_t ValueIndex(std::string_view name) const;

  std::string name_;
  std::string folded_;  // name_ with letter case folded, the sort and match key
  std::vector<std::unique_ptr<Key>> subkeys_;
  std::vector<Value> values_;
  // Folded value name to its place in values_: a key read from a file may hold many
  // values, and a search through all of them per value read would take quadratic time.
  std::unordered_map<std::string, size_t> value_places_;
};

// A hive file that cannot be read as a hive. what() is "file:line: reason".
class ParseError : public std::runtime_error {
 public:
  ParseError(std::string file, int line, std::string reason);
  const std::string& File() const { return file_; }
  int Line() const { return line_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string file_;
  int line_;
  std::string reason_;
};

class Hive {
 public:
  // root_name: the full name of the hive's root key, e.g. "HKEY_LOCAL_MACHINE".
  explicit Hive(std::string root_name);

  // Reads the text form; file names the source in errors. Raises ParseError.
  static Hive Parse(std::string_view text, std::string_view root_name, std::string_view file);
  std::string Serialize() const;
  // The text form, or nothing when it would be longer than max_bytes.
  std::optional<std::string> Serialize(size_t max_bytes) const;

  const std::string& RootName() const { return root_name_; }
  Key& Root() { return *root_; }
  const Key& Root() const { return *root_; }

  // The key at a path of names below the root, or nullptr.
  Key* Find(const std::vector<std::string>& path) const;

 private:
  std::string root_name_;
  std::unique_ptr<Key> root_;
};

// Letter case folded for comparing names: ASCII, Latin-1 and Cyrillic letters.
// Bytes that are not valid UTF-8 stay as they are.
std::string FoldCase(std::string_view utf8);
bool SameName(std::string_view a, std::string_view b);
bool IsValidUtf8(std::string_view s);
// Characters of a UTF-8 text; a byte that is not valid UTF-8 counts as one.
size_t CharacterCount(std::string_view utf8);

}  // namespace hive

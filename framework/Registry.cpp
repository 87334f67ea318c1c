/*
 * Wraps the registry API. TRegistry holds one open current key and its path, and resolves key
 * paths against that key or against the root. Its typed reads and writes become value queries and
 * sets that raise ERegistryException on failure. TRegIniFile opens its own key once. For each
 * section call it swaps a sub-key in as the current key around one body, then restores the old
 * key, even when the body throws.
 */
#include "framework/Registry.h"

#include <cstring>

// English, " / ", then Russian in Windows-1251; the doubled apostrophes belong to
// the texts.
const std::string_view SInvalidRegType =
    "Invalid data type for / "
    "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xF2\xE8\xEF \xE4\xE0\xED\xED\xFB\xF5 \xE4\xEB\xFF"
    " ''%s''";
const std::string_view SRegGetDataFailed =
    "Failed to get data for / "
    "\xCE\xF8\xE8\xE1\xEA\xE0 \xF7\xF2\xE5\xED\xE8\xFF \xE7\xED\xE0\xF7\xE5\xED\xE8\xFF "
    "\xE4\xEB\xFF"
    " ''%s''";
const std::string_view SRegSetDataFailed =
    "Failed to set data for / "
    "\xCE\xF8\xE8\xE1\xEA\xE0 \xE7\xE0\xEF\xE8\xF1\xE8 \xE7\xED\xE0\xF7\xE5\xED\xE8\xFF "
    "\xE4\xEB\xFF"
    " ''%s''";
const std::string_view SRegCreateFailed =
    "Failed to create key / "
    "\xCE\xF8\xE8\xE1\xEA\xE0 \xF1\xEE\xE7\xE4\xE0\xED\xE8\xFF \xEA\xEB\xFE\xF7\xE0"
    " %s";

namespace {

// Read-control, query-value and enumerate-sub-keys: the second try of a read-only open.
constexpr REGSAM kReadQueryEnumerate = 0x20009;

// Other types, such as multi-string values, come back as rdUnknown.
TRegDataType DataTypeToRegData(DWORD type) {
  switch (type) {
    case REG_SZ:
      return rdString;
    case REG_EXPAND_SZ:
      return rdExpandString;
    case REG_DWORD:
      return rdInteger;
    case REG_BINARY:
      return rdBinary;
    default:
      return rdUnknown;
  }
}

DWORD RegDataToDataType(TRegDataType value) {
  switch (value) {
    case rdString:
      return REG_SZ;
    case rdExpandString:
      return REG_EXPAND_SZ;
    case rdInteger:
      return REG_DWORD;
    case rdBinary:
      return REG_BINARY;
    default:
      return REG_NONE;
  }
}

// Runs a function when leaving a scope, on every path.
template <class F>
class Finally {
 public:
  explicit Finally(F f) : f_(std::move(f)) {}
  ~Finally() { f_(); }
  // Copying is deleted so the function runs once, from one destructor.
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F f_;
};

}  // namespace

TRegistry::TRegistry() : TRegistry(KEY_ALL_ACCESS) {}

TRegistry::TRegistry(REGSAM AAccess) : root_key_(HKEY_CURRENT_USER), access_(AAccess) {}

TRegistry::~TRegistry() {
  CloseKey();
}

void TRegistry::CloseKey() {
  if (!current_key_) return;
  // Without LazyWrite, the key's changes are forced to disk before it is closed.
  if (!lazy_write_) RegFlushKey(current_key_);
  RegCloseKey(current_key_);
  current_key_ = nullptr;
  current_path_.clear();
}

void TRegistry::SetRootKey(HKEY Value) {
  // A new root closes the open key, because that handle and its path were resolved under the old
  // root.
  if (root_key_ == Value) return;
  root_key_ = Value;
  CloseKey();
}

void TRegistry::ChangeKey(HKEY Value, const std::string& Path) {
  // The old key is closed before the new handle is adopted, so at most one handle is owned.
  CloseKey();
  current_key_ = Value;
  current_path_ = Path;
}

HKEY TRegistry::GetBaseKey(bool Relative) const {
  // Relative paths use the open key; absolute paths, and any path while no key is open, use the
  // root.
  return current_key_ == nullptr || !Relative ? root_key_ : current_key_;
}

HKEY TRegistry::GetKey(const std::string& Key) {
  const bool relative = IsRelative(Key);
  // An absolute path such as \Software\App is opened as Software\App under the root.
  const std::string s = relative ? Key : Key.substr(1);
  HKEY result = nullptr;
  last_error_ = RegOpenKeyExA(GetBaseKey(relative), s.c_str(), 0, access_, &result);
  return last_error_ == ERROR_SUCCESS ? result : nullptr;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  const bool relative = IsRelative(Key);
  std::string s = relative ? Key : Key.substr(1);
  HKEY temp = nullptr;
  // An empty path is only opened, never created.
  if (!CanCreate || s.empty()) {
    last_error_ = RegOpenKeyExA(GetBaseKey(relative), s.c_str(), 0, access_, &temp);
  } else {
    DWORD disposition = 0;
    last_error_ = RegCreateKeyExA(GetBaseKey(relative), s.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, access_, nullptr, &temp, &disposition);
  }
  // On failure the current key stays open and LastError holds the platform's code.
  if (last_error_ != ERROR_SUCCESS) return false;
  // Opening Software and then App makes CurrentPath Software\App.
  if (current_key_ && relative) s = current_path_ + "\\" + s;
  ChangeKey(temp, s);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  const bool relative = IsRelative(Key);
  std::string s = relative ? Key : Key.substr(1);
  HKEY temp = nullptr;
  // The first rights that open the key become Access for later opens; if all three fail, Access is
  // unchanged.
  for (REGSAM rights : {KEY_READ, kReadQueryEnumerate, KEY_QUERY_VALUE}) {
    last_error_ = RegOpenKeyExA(GetBaseKey(relative), s.c_str(), 0, rights, &temp);
    if (last_error_ == ERROR_SUCCESS) {
      access_ = rights;
      if (current_key_ && relative) s = current_path_ + "\\" + s;
      ChangeKey(temp, s);
      return true;
    }
  }
  return false;
}

bool TRegistry::CreateKey(const std::string& Key) {
  const bool relative = IsRelative(Key);
  const std::string s = relative ? Key : Key.substr(1);
  HKEY temp = nullptr;
  DWORD disposition = 0;
  // This always asks for full access, whatever Access holds. The handle is closed at once, so the
  // current key does not change.
  last_error_ =
      RegCreateKeyExA(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &temp, &disposition);
  // Failure throws, so any return is true.
  if (last_error_ != ERROR_SUCCESS) throw ERegistryException(Format(SRegCreateFailed, Key));
  RegCloseKey(temp);
  return true;
}

bool TRegistry::DeleteKey(const std::string& Key) {
  const bool relative = IsRelative(Key);
  const std::string s = relative ? Key : Key.substr(1);
  // An empty path returns false without a platform call.
  if (s.empty()) return false;
  return RegDeleteTreeA(GetBaseKey(relative), s.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::KeyExists(const std::string& Key) {
  const bool relative = IsRelative(Key);
  const std::string s = relative ? Key : Key.substr(1);
  HKEY temp = nullptr;
  // Fixed rights are used, independent of Access, and LastError is left alone.
  if (RegOpenKeyExA(GetBaseKey(relative), s.c_str(), 0, kReadQueryEnumerate, &temp) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(temp);
  return true;
}

bool TRegistry::HasSubKeys() {
  DWORD count = 0;
  // A failure, as when no key is open, reads as no sub-keys.
  return RegQueryInfoKeyA(current_key_, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         count > 0;
}

std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  char buf[256 + 1];
  for (DWORD i = 0;; ++i) {
    // len is reset each round because the call overwrites it with the name's length. Enumeration
    // ends at the first non-success, normally just past the last index.
    DWORD len = sizeof buf;
    if (RegEnumKeyExA(current_key_, i, buf, &len, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(buf, len);
  }
  return names;
}

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> names;
  std::vector<char> buf(16384 + 1);
  for (DWORD i = 0;; ++i) {
    DWORD len = static_cast<DWORD>(buf.size());
    if (RegEnumValueA(current_key_, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(buf.data(), len);
  }
  return names;
}

bool TRegistry::ValueExists(const std::string& Name) {
  TRegDataInfo info;
  return GetDataInfo(Name, info);
}

bool TRegistry::DeleteValue(const std::string& Name) {
  return RegDeleteValueA(current_key_, Name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Value) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  // Value is reset first, so a failure leaves rdUnknown and 0. The null data pointer asks only for
  // the type and the size.
  Value = TRegDataInfo{};
  if (RegQueryValueExA(current_key_, ValueName.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS)
    return false;
  Value.RegData = DataTypeToRegData(type);
  Value.DataSize = static_cast<int>(size);
  return true;
}

int TRegistry::GetDataSize(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

int TRegistry::GetData(const std::string& Name, void* Buffer, int BufSize, TRegDataType& RegData) {
  DWORD type = REG_NONE;
  // size goes in as the buffer's capacity and comes back as the bytes written. Any failure throws,
  // including a buffer that is too small.
  DWORD size = static_cast<DWORD>(BufSize);
  if (RegQueryValueExA(current_key_, Name.c_str(), nullptr, &type, static_cast<LPBYTE>(Buffer),
                       &size) != ERROR_SUCCESS)
    throw ERegistryException(Format(SRegGetDataFailed, Name));
  RegData = DataTypeToRegData(type);
  return static_cast<int>(size);
}

void TRegistry::PutData(const std::string& Name, const void* Buffer, int BufSize,
                        TRegDataType RegData) {
  if (RegSetValueExA(current_key_, Name.c_str(), 0, RegDataToDataType(RegData),
                     static_cast<const BYTE*>(Buffer),
                     static_cast<DWORD>(BufSize)) != ERROR_SUCCESS)
    throw ERegistryException(Format(SRegSetDataFailed, Name));
}

void TRegistry::ReadError(const std::string& Name) {
  throw ERegistryException(Format(SInvalidRegType, Name));
}

std::string TRegistry::ReadString(const std::string& Name) {
  const int len = GetDataSize(Name);
  // A missing value gives -1 and an empty one gives 0; both yield the empty text without a type
  // check.
  if (len <= 0) return std::string();
  std::string result(static_cast<size_t>(len), '\0');
  TRegDataType reg_data;
  // The value may have shrunk since the size was taken: keep what was read.
  result.resize(static_cast<size_t>(GetData(Name, result.data(), len, reg_data)));
  // The type is checked only after the read.
  if (reg_data != rdString && reg_data != rdExpandString) ReadError(Name);
  // Cuts at the first zero: the 4 bytes of abc plus its zero become abc.
  result.resize(std::strlen(result.c_str()));
  return result;
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  // The size includes the terminating zero, so abc is stored as 4 bytes.
  PutData(Name, Value.c_str(), static_cast<int>(Value.size() + 1), rdString);
}

void TRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
  PutData(Name, Value.c_str(), static_cast<int>(Value.size() + 1), rdExpandString);
}

int TRegistry::ReadInteger(const std::string& Name) {
  int32_t result = 0;
  TRegDataType reg_data;
  // A value longer than four bytes makes GetData throw before the type check.
  GetData(Name, &result, sizeof result, reg_data);
  if (reg_data != rdInteger) ReadError(Name);
  return result;
}

void TRegistry::WriteInteger(const std::string& Name, int Value) {
  int32_t v = Value;
  PutData(Name, &v, sizeof v, rdInteger);
}

int TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int BufSize) {
  TRegDataInfo info;
  // A missing value reads as 0 bytes instead of raising.
  if (!GetDataInfo(Name, info)) return 0;
  // Untyped data is accepted like binary; a value bigger than BufSize raises before any read.
  if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > BufSize)
    ReadError(Name);
  TRegDataType reg_data;
  return GetData(Name, Buffer, info.DataSize, reg_data);
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize) {
  PutData(Name, Buffer, BufSize, rdBinary);
}

TRegIniFile::TRegIniFile(const std::string& FileName) : TRegIniFile(FileName, KEY_ALL_ACCESS) {}

TRegIniFile::TRegIniFile(const std::string& FileName, REGSAM AAccess) : file_name_(FileName) {
  // Access is set first so the key is opened or created with it; with no key open yet, FileName
  // resolves under the root.
  SetAccess(AAccess);
  OpenKey(FileName, true);
}

template <class F>
bool TRegIniFile::InSection(const std::string& Section, bool create, F&& body) {
  HKEY key = nullptr;
  // A created section bypasses GetKey and leaves LastError untouched.
  if (create) {
    const bool relative = IsRelative(Section);
    const std::string s = relative ? Section : Section.substr(1);
    DWORD disposition = 0;
    if (RegCreateKeyExA(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        Access(), nullptr, &key, &disposition) != ERROR_SUCCESS)
      key = nullptr;
  } else {
    key = GetKey(Section);
  }
  // A missing section skips the body, so readers keep their Default.
  if (!key) return false;
  const HKEY old_key = CurrentKey();
  // The section key replaces the current key without closing it, so the object's own key stays
  // open underneath.
  SetCurrentKey(key);
  // Runs on every exit, so the own key always comes back and the section handle is always closed.
  Finally restore([&] {
    SetCurrentKey(old_key);
    RegCloseKey(key);
  });
  body();
  return true;
}

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  std::string result = Default;
  InSection(Section, false, [&] {
    // ValueExists keeps Default for a missing value but not for an empty one; a value of another
    // type, such as a number, raises.
    if (ValueExists(Ident)) result = TRegistry::ReadString(Ident);
  });
  return result;
}

int TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) {
  std::string text = ReadString(Section, Ident, "");
  int64_t v;
  // The value is read as text: empty or non-numeric text gives Default, and a REG_DWORD value
  // raises instead.
  return !text.empty() && TryStrToInt(text, v) ? static_cast<int>(v) : Default;
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
  // Raises, naming Ident, only when the section key cannot be opened or made.
  if (!InSection(Section, true, [&] { TRegistry::WriteString(Ident, Value); }))
    throw ERegistryException(Format(SRegSetDataFailed, Ident));
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  // Integers are stored as decimal text, 42 as 42, which ReadInteger parses back.
  WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteInteger(Section, Ident, Value ? 1 : 0);
}

void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  // A missing section or value is ignored without any report.
  InSection(Section, false, [&] { DeleteValue(Ident); });
}

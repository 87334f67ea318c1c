// The registry key object: a root key, the currently open key with its path, the
// access rights used for further opens and a lazy-write flag; and the registry
// object that reads and writes like an INI file (sections are sub-keys).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/Classes.h"
#include "framework/SysUtils.h"
#include "platform/Registry.h"

class ERegistryException : public Exception {
  using Exception::Exception;
};

// Message texts of the registry objects (ANSI code page); %s is a value or key name.
extern const std::string_view SInvalidRegType;
extern const std::string_view SRegGetDataFailed;
extern const std::string_view SRegSetDataFailed;
extern const std::string_view SRegCreateFailed;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;
};

class TRegistry : public TObject {
 public:
  // Root HKEY_CURRENT_USER, access KEY_ALL_ACCESS, lazy write on, no key open.
  TRegistry();
  explicit TRegistry(REGSAM AAccess);
  ~TRegistry() override;

  // Closes the current key (flushing it first unless LazyWrite).
  void CloseKey();
  // A key path beginning with "\" is absolute (below the root); any other is relative
  // to the current key, or to the root when no key is open.
  bool OpenKey(const std::string& Key, bool CanCreate);
  // Tries KEY_READ, then read-control with query and enumerate, then query alone;
  // the rights that worked become Access.
  bool OpenKeyReadOnly(const std::string& Key);
  // Raises ERegistryException when the key cannot be made.
  bool CreateKey(const std::string& Key);
  // Deletes a key with all its sub-keys.
  bool DeleteKey(const std::string& Key);
  bool KeyExists(const std::string& Key);
  bool HasSubKeys();
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

  bool ValueExists(const std::string& Name);
  bool DeleteValue(const std::string& Name);
  bool GetDataInfo(const std::string& ValueName, TRegDataInfo& Value);
  // The data size of a value, or -1 when there is no such value.
  int GetDataSize(const std::string& ValueName);
  TRegDataType GetDataType(const std::string& ValueName);

  // A REG_SZ or REG_EXPAND_SZ value up to its first zero byte (unexpanded); no data
  // gives the empty text; another type raises SInvalidRegType.
  std::string ReadString(const std::string& Name);
  void WriteString(const std::string& Name, const std::string& Value);
  void WriteExpandString(const std::string& Name, const std::string& Value);
  int ReadInteger(const std::string& Name);
  void WriteInteger(const std::string& Name, int Value);
  bool ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }
  void WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
  int ReadBinaryData(const std::string& Name, void* Buffer, int BufSize);
  void WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize);

  HKEY CurrentKey() const { return current_key_; }
  const std::string& CurrentPath() const { return current_path_; }
  HKEY RootKey() const { return root_key_; }
  // Closes the current key when the root changes.
  void SetRootKey(HKEY Value);
  REGSAM Access() const { return access_; }
  void SetAccess(REGSAM Value) { access_ = Value; }
  bool LazyWrite() const { return lazy_write_; }
  void SetLazyWrite(bool Value) { lazy_write_ = Value; }

  // Result of the last platform call that opened or created a key.
  LONG LastError() const { return last_error_; }

 protected:
  void ChangeKey(HKEY Value, const std::string& Path);
  HKEY GetBaseKey(bool Relative) const;
  // Opens Key with Access; the caller closes the handle. nullptr on failure.
  HKEY GetKey(const std::string& Key);
  // Makes Value the current key without closing the one before.
  void SetCurrentKey(HKEY Value) { current_key_ = Value; }
  int GetData(const std::string& Name, void* Buffer, int BufSize, TRegDataType& RegData);
  void PutData(const std::string& Name, const void* Buffer, int BufSize, TRegDataType RegData);
  [[noreturn]] static void ReadError(const std::string& Name);
  static bool IsRelative(const std::string& Value) { return Value.empty() || Value[0] != '\\'; }

 private:
  HKEY root_key_;
  HKEY current_key_ = nullptr;
  std::string current_path_;
  REGSAM access_;
  bool lazy_write_ = true;
  LONG last_error_ = ERROR_SUCCESS;
};

// A registry key read and written like an INI file: each section is a sub-key.
class TRegIniFile : public TRegistry {
 public:
  // Opens (creating) FileName below HKEY_CURRENT_USER.
  explicit TRegIniFile(const std::string& FileName);
  TRegIniFile(const std::string& FileName, REGSAM AAccess);

  const std::string& FileName() const { return file_name_; }

  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  using TRegistry::WriteBool;
  using TRegistry::WriteInteger;
  using TRegistry::WriteString;

  // The value Ident of the sub-key Section, or Default when the sub-key or the value
  // is missing. Section "" is the key itself; the section key is always closed again.
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default);
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  void EraseSection(const std::string& Section) { TRegistry::DeleteKey(Section); }
  void DeleteKey(const std::string& Section, const std::string& Ident);

 protected:
  // Nothing opened yet: for descendants that open the key their own way.
  TRegIniFile() = default;
  void SetFileName(std::string Value) { file_name_ = std::move(Value); }

 private:
  // Runs read with the section key current (opened, or made when create), then
  // restores the key before; returns false when the section key cannot be had.
  template <class F>
  bool InSection(const std::string& Section, bool create, F&& body);

  std::string file_name_;
};

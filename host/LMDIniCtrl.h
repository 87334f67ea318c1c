// The settings store: reads named text values from a registry key or an INI file.
// It only reads: it never creates a key, writes a value or writes an INI file, and
// keeps no handle open between reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/Registry.h"
#include "host/LMDCustomComponent.h"
#include "host/LMDProcs.h"

enum TLMDIniTarget { itIniFile, itRegistry, itAuto };

// Stored as a byte: an ordinal out of range is possible and is masked (see below).
enum TLMDRegRootKey : uint8_t {
  rpClassesRoot,
  rpCurrentUser,
  rpLocalMachine,
  rpUsers,
  rpCurrentConfig,
  rpDynData,
};

enum TLMDIniCryptMode { icmKey, icmTextKey, icmCustom };

// Sender: the component; data: the text, which the handler may replace.
using TLMDIniCryptEvent = std::function<void(TObject* Sender, std::string& data)>;

// Failure of the number before ":" of an armoured text (ANSI code page).
extern const std::string_view SLMDInvalidInteger;
// A hive file that cannot be read as one; %s is its file, line and reason.
extern const std::string_view SLMDRegistryFileDamaged;
// A hive file that is there but cannot be read; %s is its file and why.
extern const std::string_view SLMDRegistryFileUnreadable;

// The predefined root key of a member; the ordinal is masked with 0x7F, and one
// above rpDynData gives no key (nullptr).
HKEY LMDRegRootKeyHandle(TLMDRegRootKey value);

// The byte cipher of stored values: forward encodes, backward decodes.
std::string KeyCipher(std::string_view text, uint16_t key, bool forward);
// Length, ":", then each 3 bytes (space-padded) as four characters "0".."o".
std::string TextArmour(std::string_view text);
// Undoes TextArmour; a length that is not a number raises EConvertError.
std::string TextUnarmour(std::string_view text);

// The registry object of one read: opened at the given path, read-only or not.
class TLMDRegIniFile : public TRegIniFile {
 public:
  TLMDRegIniFile(HKEY ARoot, const std::string& AKeyPath, bool AReadOnly);
  const std::string& KeyPath() const { return key_path_; }

 private:
  std::string key_path_;
};

class TLMDIniCtrl : public TLMDCustomComponent {
 public:
  explicit TLMDIniCtrl(TComponent* AOwner);

  // The value Ident of Section, or Default when it is not stored.
  std::string ReadSetting(const std::string& Section, const std::string& Ident,
                          const std::string& Default);

  virtual std::string LoginUserName();
  virtual std::string EncodeValue(const std::string& value);
  virtual std::string DecodeValue(const std::string& value);

  bool AlphaCounter() const { return alpha_counter_; }
  void SetAlphaCounter(bool value);
  bool Common() const { return common_; }
  void SetCommon(bool value) { common_ = value; }
  const std::string& IniFile() const { return ini_file_; }
  void SetIniFile(const std::string& value);
  TLMDPathPrefix IniPrefix() const { return ini_prefix_; }
  void SetIniPrefix(TLMDPathPrefix value) { ini_prefix_ = value; }
  uint8_t MaxEntries() const { return max_entries_; }
  void SetMaxEntries(uint8_t value);
  bool NetUser() const { return net_user_; }
  void SetNetUser(bool value);
  const std::string& User() const { return user_; }
  void SetUser(const std::string& value) { user_ = value; }
  const std::string& RegPath() const { return reg_path_; }
  void SetRegPath(const std::string& value) { reg_path_ = value; }
  TLMDRegRootKey RegRoot() const { return reg_root_; }
  void SetRegRoot(TLMDRegRootKey value) { reg_root_ = value; }
  TLMDIniTarget Target() const { return target_; }
  void SetTarget(TLMDIniTarget value);
  uint16_t EncKey() const { return enc_key_; }
  void SetEncKey(uint16_t value) { enc_key_ = value; }
  bool Encoded() const { return encoded_; }
  void SetEncoded(bool value) { encoded_ = value; }
  TLMDIniCryptMode CryptMode() const { return crypt_mode_; }
  void SetCryptMode(TLMDIniCryptMode value) { crypt_mode_ = value; }

  TLMDIniCryptEvent OnEncodeString;
  TLMDIniCryptEvent OnDecodeString;

 protected:
  // Steps of ReadSetting.
  std::string IniFileName();
  std::string RegistryKeyPath();
  // The effective section name; updates the last section.
  std::string SectionName(const std::string& Section);
  TLMDIniTarget EffectiveTarget() const { return effective_target_; }

 private:
  std::string ReadFromRegistry(const std::string& Section, const std::string& Ident,
                               const std::string& Default);
  std::string ReadFromIniFile(const std::string& Section, const std::string& Ident,
                              const std::string& Default);

  bool alpha_counter_ = false;
  bool common_ = true;
  std::string ini_file_;
  TLMDPathPrefix ini_prefix_ = ppWindows;
  uint8_t max_entries_ = 16;
  bool net_user_ = false;
  std::string user_;
  std::string reg_path_;
  TLMDRegRootKey reg_root_ = rpCurrentUser;
  TLMDIniTarget target_ = itAuto;
  uint16_t enc_key_ = 27146;
  bool encoded_ = false;
  TLMDIniCryptMode crypt_mode_ = icmKey;

  TLMDIniTarget effective_target_ = itRegistry;
  std::string last_section_;
};

/*
 * Reads one named text setting from a registry key or an INI file and turns stored encoded text
 * back into plain text. ReadSetting picks the path by the effective target. Each path builds its
 * location with RegistryKeyPath or IniFileName and maps the section with SectionName, which keeps
 * last_section_ for later blank sections. It then encodes the default, reads, and decodes the
 * result. KeyCipher and the TextArmour/TextUnarmour pair are the two stages of icmTextKey.
 * Registry reads check the last error after the open and after the read.
 */
#include "host/LMDIniCtrl.h"

#include "framework/Forms.h"
#include "framework/IniFiles.h"
#include "framework/SysUtils.h"
#include "host/LMDConsts.h"
#include "platform/Kernel32.h"

const std::string_view SLMDInvalidInteger =
    "''%s'' is not a valid integer value / "
    "\xED\xE5\xE2\xE5\xF0\xED\xEE\xE5 \xF6\xE5\xEB\xEE\xE5 \xE7\xED\xE0\xF7\xE5\xED\xE8\xE5";
// The %s of both hive texts receives the RegHiveDiagnosticA text of the root key.
const std::string_view SLMDRegistryFileDamaged =
    "Damaged registry file / "
    "\xCF\xEE\xE2\xF0\xE5\xE6\xE4\xB8\xED \xF4\xE0\xE9\xEB \xF0\xE5\xE5\xF1\xF2\xF0\xE0"
    " %s";
const std::string_view SLMDRegistryFileUnreadable =
    "Unreadable registry file / "
    "\xCD\xE5 \xF3\xE4\xE0\xB8\xF2\xF1\xFF \xEF\xF0\xEE\xF7\xE8\xF2\xE0\xF2\xFC "
    "\xF4\xE0\xE9\xEB \xF0\xE5\xE5\xF1\xF2\xF0\xE0 %s";

namespace {

// Constants of the cipher's 16-bit state step: r = (r + byte) * 60688 + 9582, wrapped modulo
// 65536.
constexpr uint16_t kCipherMultiplier = 60688;
constexpr uint16_t kCipherIncrement = 9582;

// A hive that cannot be parsed or read must not pass for a missing key: the program
// would go on with the built-in default as if nothing were configured.
void RaiseIfHiveFailed(const TRegistry& reg, HKEY root) {
  // ERROR_BADDB always raises, denied or unreadable raise only when a diagnostic text comes back,
  // and every other code returns.
  const LONG rc = reg.LastError();
  if (rc == static_cast<LONG>(ERROR_BADDB))
    throw ERegistryException(Format(SLMDRegistryFileDamaged, RegHiveDiagnosticA(root)));
  if (rc != static_cast<LONG>(ERROR_ACCESS_DENIED) && rc != static_cast<LONG>(ERROR_CANTREAD))
    return;
  // Denied for another reason than the file itself is no failure of the store.
  const std::string why = RegHiveDiagnosticA(root);
  if (!why.empty()) throw ERegistryException(Format(SLMDRegistryFileUnreadable, why));
}

// True for an empty text too, so an unset string counts as blank everywhere it is tested.
bool IsBlank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// Name with ".INI" in place of its extension, or appended when it has none.
std::string WithIniExtension(const std::string& name) {
  // The dot counts only inside the file name: "prog.exe" gives "prog.INI", but "dir.v2/prog" gives
  // "dir.v2/prog.INI".
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot >= FileNameStart(name)) return name.substr(0, dot) + ".INI";
  return name + ".INI";
}

}  // namespace

// The 0x7F mask folds the high bit away, so ordinal 129 reads as 1 and gives HKEY_CURRENT_USER,
// while 6 to 127 give nullptr.
HKEY LMDRegRootKeyHandle(TLMDRegRootKey value) {
  switch (static_cast<int>(value) & 0x7F) {
    case rpClassesRoot:
      return HKEY_CLASSES_ROOT;
    case rpCurrentUser:
      return HKEY_CURRENT_USER;
    case rpLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case rpUsers:
      return HKEY_USERS;
    case rpCurrentConfig:
      return HKEY_CURRENT_CONFIG;
    case rpDynData:
      return HKEY_DYN_DATA;
    default:
      return nullptr;
  }
}

// Both directions feed the ciphertext byte into the state: forward uses the byte it just produced,
// backward the byte it read. Each side therefore walks the same state sequence, and the backward
// call undoes the forward one with the same key. With the default key 27146, the first byte is
// XORed with 27146 >> 8 = 106, so 'A' (65) becomes 43. The output always has the input's length.
std::string KeyCipher(std::string_view text, uint16_t key, bool forward) {
  std::string out(text.size(), '\0');
  uint16_t r = key;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    const auto o = static_cast<uint8_t>(b ^ (r >> 8));
    out[i] = static_cast<char>(o);
    const uint8_t cipher = forward ? o : b;
    r = static_cast<uint16_t>((r + cipher) * kCipherMultiplier + kCipherIncrement);
  }
  return out;
}

// The decimal length before ":" lets TextUnarmour cut the padding off again. For example, "AB"
// pads to "AB ", the group 0x414220 splits into 16, 20, 8 and 32, and adding 48 gives "2:@D8P". An
// empty text becomes two spaces and a NUL, so it still yields one group after "0:".
std::string TextArmour(std::string_view text) {
  std::string result = std::to_string(text.size()) + ":";
  std::string padded(text);
  if (padded.empty()) {
    padded.assign("  \0", 3);
  } else if (padded.size() % 3 != 0) {
    padded.append(3 - padded.size() % 3, ' ');
  }
  for (size_t i = 0; i < padded.size(); i += 3) {
    const uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(padded[i])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(padded[i + 1])) << 8 |
                           static_cast<uint8_t>(padded[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6)
      result.push_back(static_cast<char>(((group >> shift) & 0x3F) + 48));
  }
  return result;
}

// With no colon, both the length text and the data are empty. Data characters past the last full
// group of four are ignored. Each character is taken as its value minus 48, masked to 6 bits.
std::string TextUnarmour(std::string_view text) {
  const size_t colon = text.find(':');
  const std::string_view length_text =
      colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
  int64_t length;
  if (!TryStrToInt(length_text, length))
    throw EConvertError(Format(SLMDInvalidInteger, length_text));
  const std::string_view data =
      colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  std::string result;
  for (size_t i = 0; i + 4 <= data.size(); i += 4) {
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k)
      group = group << 6 | ((static_cast<uint8_t>(data[i + k]) - 48) & 0x3F);
    result.push_back(static_cast<char>(group >> 16));
    result.push_back(static_cast<char>(group >> 8));
    result.push_back(static_cast<char>(group));
  }
  // A length beyond the data (a damaged value) keeps what was decoded.
  if (length < 0) length = 0;
  if (static_cast<uint64_t>(length) < result.size()) result.resize(static_cast<size_t>(length));
  return result;
}

// The root must be set before the open, since the open is made against the current root. The
// read-only branch asks only for KEY_READ access. The other branch passes true to OpenKey, which
// creates the key when it is missing.
TLMDRegIniFile::TLMDRegIniFile(HKEY ARoot, const std::string& AKeyPath, bool AReadOnly)
    : key_path_(AKeyPath) {
  SetFileName(AKeyPath);
  SetRootKey(ARoot);
  if (AReadOnly) {
    SetAccess(KEY_READ);
    OpenKeyReadOnly(AKeyPath);
  } else {
    OpenKey(AKeyPath, true);
  }
}

TLMDIniCtrl::TLMDIniCtrl(TComponent* AOwner) : TLMDCustomComponent(AOwner) {}

// Any change of the flag, on or off, caps the entry count at 26.
void TLMDIniCtrl::SetAlphaCounter(bool value) {
  if (value == alpha_counter_) return;
  alpha_counter_ = value;
  if (max_entries_ > 26) max_entries_ = 26;
}

// Unlike WithIniExtension, an existing extension is kept as given, and only a name without a dot
// in its file part gets ".INI".
void TLMDIniCtrl::SetIniFile(const std::string& value) {
  const size_t start = FileNameStart(value);
  ini_file_ = value.find('.', start) == std::string::npos ? value + ".INI" : value;
}

// While the alpha counter is on, values above 26 are dropped silently and the old count stays.
void TLMDIniCtrl::SetMaxEntries(uint8_t value) {
  if (value == max_entries_) return;
  if (alpha_counter_ && value > 26) return;
  max_entries_ = value;
}

// Turning the flag on copies the login name into user_ once; turning it off leaves user_ as it
// was.
void TLMDIniCtrl::SetNetUser(bool value) {
  if (value == net_user_) return;
  net_user_ = value;
  if (value) user_ = LoginUserName();
}

// itAuto resolves to the registry. The early return is harmless at start, because the defaults
// itAuto and itRegistry already match.
void TLMDIniCtrl::SetTarget(TLMDIniTarget value) {
  if (value == target_) return;
  target_ = value;
  effective_target_ = value == itAuto ? itRegistry : value;
}

// On success the size counts the terminating NUL, hence size - 1. A name that does not fit in 63
// bytes makes the call fail and yields the fallback text.
std::string TLMDIniCtrl::LoginUserName() {
  char buffer[63];
  DWORD size = sizeof buffer;
  if (!GetUserNameA(buffer, &size) || size == 0) return std::string(SLMDUnknown);
  return std::string(buffer, size - 1);
}

// With icmCustom and no handler, the text passes through unchanged.
std::string TLMDIniCtrl::EncodeValue(const std::string& value) {
  std::string result = value;
  switch (crypt_mode_) {
    case icmKey:
      result = KeyCipher(value, enc_key_, true);
      break;
    case icmTextKey:
      result = TextArmour(KeyCipher(value, enc_key_, true));
      break;
    case icmCustom:
      if (OnEncodeString) OnEncodeString(this, result);
      break;
  }
  return result;
}

// In icmTextKey a damaged length prefix makes TextUnarmour raise EConvertError, which reaches the
// caller of ReadSetting.
std::string TLMDIniCtrl::DecodeValue(const std::string& value) {
  std::string result = value;
  switch (crypt_mode_) {
    case icmKey:
      result = KeyCipher(value, enc_key_, false);
      break;
    case icmTextKey:
      result = KeyCipher(TextUnarmour(value), enc_key_, false);
      break;
    case icmCustom:
      if (OnDecodeString) OnDecodeString(this, result);
      break;
  }
  return result;
}

// An empty file name is filled once from the program file name and kept. Except with ppFixed, any
// directory in the stored name is dropped and replaced by the prefix directory with a trailing
// delimiter.
std::string TLMDIniCtrl::IniFileName() {
  if (ini_file_.empty()) ini_file_ = WithIniExtension(ProgramFileName());
  if (ini_prefix_ == ppFixed) return ini_file_;
  return PrefixDirectory(ini_prefix_, true) + ini_file_.substr(FileNameStart(ini_file_));
}

// A given path only gets a closing backslash. Otherwise the path is "Software\" plus the
// application title, or the program file name when the title is blank, plus a closing backslash.
std::string TLMDIniCtrl::RegistryKeyPath() {
  if (!IsBlank(reg_path_)) {
    return !reg_path_.empty() && reg_path_.back() == '\\' ? reg_path_ : reg_path_ + "\\";
  }
  // The application object keeps no company or version text: both count as blank.
  const std::string company;
  const std::string version;
  const TApplication* app = ApplicationOf(this);
  const std::string title = app ? app->Title() : std::string();
  std::string path = "Software\\";
  if (!IsBlank(company)) path += company + "\\";
  path += (IsBlank(title) ? ProgramFileName() : title) + "\\";
  if (!IsBlank(version)) path += version + "\\";
  return path;
}

// A blank section reuses the last mapped name, or "Common" before any, and does not change
// last_section_. In the registry, "#ROOT" maps to an empty name. In a per-user INI, "Main" becomes
// "Main.<user>", and with net_user_ the login name is queried on every call.
std::string TLMDIniCtrl::SectionName(const std::string& Section) {
  if (IsBlank(Section)) return IsBlank(last_section_) ? "Common" : last_section_;
  std::string result;
  if (effective_target_ == itRegistry) {
    result = Section == "#ROOT" ? std::string() : Section;
  } else if (common_) {
    result = Section;
  } else {
    result = Section + "." + (net_user_ ? LoginUserName() : user_);
  }
  last_section_ = result;
  return result;
}

std::string TLMDIniCtrl::ReadSetting(const std::string& Section, const std::string& Ident,
                                     const std::string& Default) {
  // Any target other than itIniFile, which after SetTarget means itRegistry, reads from the
  // registry.
  return effective_target_ == itIniFile ? ReadFromIniFile(Section, Ident, Default)
                                        : ReadFromRegistry(Section, Ident, Default);
}

std::string TLMDIniCtrl::ReadFromRegistry(const std::string& Section, const std::string& Ident,
                                          const std::string& Default) {
  const std::string key_path = RegistryKeyPath();
  const HKEY root = LMDRegRootKeyHandle(reg_root_);
  TLMDRegIniFile reg(root, key_path, true);
  // A failed open is checked before the read, so a damaged or unreadable hive raises instead of
  // falling through to the default.
  if (!reg.CurrentKey()) RaiseIfHiveFailed(reg, root);
  // The default is encoded so that, when the value is missing, decoding the returned default gives
  // back the plain Default.
  const std::string lookup_default = encoded_ ? EncodeValue(Default) : Default;
  const std::string name = SectionName(Section);
  std::string result = reg.ReadString(name, Ident, lookup_default);
  RaiseIfHiveFailed(reg, root);
  if (encoded_) result = DecodeValue(result);
  return result;
}

std::string TLMDIniCtrl::ReadFromIniFile(const std::string& Section, const std::string& Ident,
                                         const std::string& Default) {
  // The INI file is opened again for every read, and no hive check applies on this path.
  const TIniFile ini(IniFileName());
  const std::string lookup_default = encoded_ ? EncodeValue(Default) : Default;
  const std::string name = SectionName(Section);
  std::string result = ini.ReadString(name, Ident, lookup_default);
  if (encoded_) result = DecodeValue(result);
  return result;
}

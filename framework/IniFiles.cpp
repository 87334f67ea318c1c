/*
 * Reads INI entries one at a time through the platform's profile call; numbers and booleans are
 * parsed from the string that call returns.
 */
#include "framework/IniFiles.h"

#include "framework/SysUtils.h"
#include "platform/Profile.h"

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  char buffer[2048];
  DWORD n = GetPrivateProfileStringA(Section.c_str(), Ident.c_str(), Default.c_str(), buffer,
                                     sizeof buffer, file_name_.c_str());
  // n counts the characters copied, without the terminator.
  return std::string(buffer, n);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  std::string text = ReadString(Section, Ident, "");
  int64_t v;
  // An empty or unparsable entry gives Default.
  return !text.empty() && TryStrToInt(text, v) ? static_cast<int>(v) : Default;
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  // Any nonzero number reads as true. A missing or unparsable entry gives 1 or 0 from Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

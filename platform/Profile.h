// INI files as the profile calls of kernel32 read them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

// Copies the entry lpKeyName of section lpAppName of the INI file into the buffer of
// nSize bytes, or lpDefault (trailing blanks removed) when there is no such entry or
// file. Section and key names compare without regard to letter case; blanks around
// names and values are dropped, and one pair of matching quotes around a value.
// Without lpAppName: the section names; without lpKeyName: the section's key names;
// each name zero-terminated, the list ending in a second zero.
// The result is the number of bytes copied without the terminating zero; a text that
// does not fit is cut to nSize - 1 bytes (a list to nSize - 2).
// A file name without "/" lies in the Windows directory. When the exact name does not
// exist, a name that differs only in letter case is taken. A file that is valid UTF-8
// is converted to the ANSI code page; any other is taken as ANSI bytes.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

namespace profile {

struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // key, value as written
};

// The sections of an INI text in the ANSI code page; lines before the first section
// and lines without "=" are not entries.
std::vector<Section> Parse(std::string_view text);

// File bytes as ANSI text: converted when the bytes are UTF-8 (with or without BOM).
std::string FileTextToAnsi(std::string_view bytes);

}  // namespace profile

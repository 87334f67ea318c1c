// The system's ANSI code page and conversion to and from UTF-8 at the edges
// (terminal, widgets, files on disk).
#pragma once

#include <string>
#include <string_view>

// Name of the ANSI code page as iconv knows it: KORVANTIS_CODEPAGE, else "CP1251".
const std::string& ActiveCodePageName();

// Bytes in the ANSI code page to UTF-8. Bytes the code page leaves undefined become "?".
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to the ANSI code page. Characters the code page cannot hold, and invalid
// UTF-8 sequences, become "?", as the platform's own conversion does.
std::string Utf8ToAnsi(std::string_view utf8);

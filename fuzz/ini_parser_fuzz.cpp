// INI files: any bytes are read as sections and entries without failing. The ANSI text
// holds one byte per character of a UTF-8 file ("?" exactly where the code page has no
// such character) and is the bytes themselves otherwise; sections and entries written
// back as a file read back the same; the profile call on the same file answers within
// the caller's buffer, ending in its zero(s).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/CodePage.h"
#include "platform/Hive.h"
#include "platform/Profile.h"

const char* const kFuzzTarget = "ini_parser";

namespace {

// Every byte of the code page as UTF-8, to tell which characters it holds.
const std::array<std::string, 256>& CodePageCharacters() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[b] = AnsiToUtf8(std::string(1, static_cast<char>(b)));
    return t;
  }();
  return table;
}

void CheckConversion(std::string_view bytes, const std::string& ansi) {
  const bool bom = bytes.starts_with("\xEF\xBB\xBF");
  if (!bom && !hive::IsValidUtf8(bytes)) {
    if (ansi != bytes) Broken("bytes that are not UTF-8 were changed");
    return;
  }
  if (bom) bytes.remove_prefix(3);
  if (ansi.size() > bytes.size()) Broken("the ANSI text is longer than the file");
  if (!hive::IsValidUtf8(bytes)) return;
  const auto& table = CodePageCharacters();
  size_t at = 0;
  for (size_t i = 0; i < bytes.size();) {
    size_t len = 1;
    while (i + len < bytes.size() && (static_cast<unsigned char>(bytes[i + len]) & 0xC0) == 0x80)
      ++len;
    const std::string_view character = bytes.substr(i, len);
    i += len;
    if (at >= ansi.size()) Broken("a character of the file has no ANSI byte");
    const unsigned char b = static_cast<unsigned char>(ansi[at++]);
    if (table[b] == character) continue;
    if (b != '?') Broken("a character became another one");
    for (const std::string& held : table)
      if (held == character) Broken("a character the code page holds became \"?\"");
  }
  if (at != ansi.size()) Broken("the ANSI text has more characters than the file");
}

void CheckEntries(const std::vector<profile::Section>& sections) {
  const auto trimmed = [](std::string_view s) {
    return s.empty() ||
           (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
  };
  for (const profile::Section& s : sections) {
    if (s.name.find_first_of("]\n") != std::string::npos || !trimmed(s.name))
      Broken("a section name holds \"]\", a line break or blanks at its ends");
    for (const auto& [key, value] : s.entries) {
      if (key.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos ||
          !trimmed(key) || !trimmed(value))
        Broken("an entry holds \"=\" in its key, a line break or blanks at its ends");
    }
  }
}

// Sections and entries as a file; CRLF so that a value ending in CR keeps it.
std::string Written(const std::vector<profile::Section>& sections) {
  std::string out;
  for (const profile::Section& s : sections) {
    out.append("[").append(s.name).append("]\r\n");
    for (const auto& [key, value] : s.entries)
      out.append(key).append("=").append(value).append("\r\n");
  }
  return out;
}

bool SameSections(const std::vector<profile::Section>& a, const std::vector<profile::Section>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].entries != b[i].entries) return false;
  return true;
}

// The file the profile call reads: a memory file, so that a run writes no disk.
const std::string& MemoryFile(std::string_view bytes) {
  static const int fd = ::memfd_create("ini_parser_fuzz", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    Broken("cannot write the memory file");
  return path;
}

std::string Unquoted(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// One call with a buffer of exactly size bytes (so that a write past it is caught);
// expected is the whole answer, list tells a list that ends in a second zero.
void CheckCall(const char* app, const char* key, size_t size, const std::string& file,
               const std::string& expected, bool list) {
  std::vector<char> buffer(size, '\x7f');
  const size_t n =
      GetPrivateProfileStringA(app, key, "", buffer.data(), static_cast<DWORD>(size), file.c_str());
  // A list that does not fit with its closing zero is cut to size - 2 bytes.
  size_t want = std::min(expected.size(), size - 1);
  if (list) want = size < 2 ? 0 : expected.size() < size ? expected.size() : size - 2;
  if (n != want) Broken("the answer has the wrong length");
  if (expected.compare(0, n, buffer.data(), n) != 0) Broken("the answer has other bytes");
  // A whole list ends in the zero of its last name and one more; a cut one in two more.
  if (buffer[n] != '\0' || (list && n < expected.size() && size >= 2 && buffer[n + 1] != '\0'))
    Broken("the answer does not end in its zero(s)");
}

void CheckProfileCall(std::string_view bytes, const std::vector<profile::Section>& sections) {
  const std::string& file = MemoryFile(bytes);
  // A small buffer that cuts most answers, and one that holds them all.
  for (size_t size : {1 + bytes.size() % 7, bytes.size() + 2}) {
    std::string names;
    for (const profile::Section& s : sections) names.append(s.name).push_back('\0');
    CheckCall(nullptr, nullptr, size, file, names, true);
    if (sections.empty() || sections[0].name.find('\0') != std::string::npos) continue;
    const profile::Section& first = sections[0];
    std::string keys;
    for (const auto& e : first.entries) keys.append(e.first).push_back('\0');
    CheckCall(first.name.c_str(), nullptr, size, file, keys, true);
    // The first section and its first key are the first of their names.
    if (first.entries.empty() || first.entries[0].first.find('\0') != std::string::npos) continue;
    CheckCall(first.name.c_str(), first.entries[0].first.c_str(), size, file,
              Unquoted(first.entries[0].second), false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = profile::FileTextToAnsi(bytes);
  CheckConversion(bytes, text);
  const std::vector<profile::Section> sections = profile::Parse(text);
  CheckEntries(sections);
  if (!SameSections(profile::Parse(Written(sections)), sections))
    Broken("sections written back read back different");
  CheckProfileCall(bytes, sections);
  return 0;
}

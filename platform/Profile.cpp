/*
 * Answers GetPrivateProfileStringA from INI text. The file is found (bare names under the Windows
 * directory, then by case-folded name), read whole, turned into ANSI and parsed into sections of
 * key/value pairs. Section and key names are matched by hive::SameName on their UTF-8 forms, and
 * the answer is one value or a zero-separated list of names.
 */
#include "platform/Profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/Hive.h"
#include "platform/Kernel32.h"

namespace profile {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<Section> Parse(std::string_view text) {
  std::vector<Section> sections;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    // Blank lines and lines starting with ';' are skipped once blanks and a trailing CR are
    // stripped.
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // "[abc]" has close 4 and gives "abc"; without ']' the rest of the line is the name.
      std::string_view name = line.substr(1, close == std::string_view::npos ? close : close - 1);
      sections.push_back(Section{std::string(TrimBlanks(name)), {}});
      continue;
    }
    size_t eq = line.find('=');
    // Entries before the first section and lines without '=' are dropped; duplicate sections and
    // keys are kept, and the lookups take the first.
    if (sections.empty() || eq == std::string_view::npos) continue;
    sections.back().entries.emplace_back(std::string(TrimBlanks(line.substr(0, eq))),
                                         std::string(TrimBlanks(line.substr(eq + 1))));
  }
  return sections;
}

std::string FileTextToAnsi(std::string_view bytes) {
  // A UTF-8 byte-order mark forces conversion; other text is converted only when valid UTF-8, else
  // taken as ANSI already.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToAnsi(bytes.substr(3));
  return hive::IsValidUtf8(bytes) ? Utf8ToAnsi(bytes) : std::string(bytes);
}

}  // namespace profile

namespace {

bool ReadFile(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n;
  bool ok = true;
  // Reads to end of file, retrying interrupted reads; bytes is appended to, not cleared.
  while ((n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

// The file at path, or the one in the same directory whose name differs only in
// letter case (INI names are written in any case on the platform this comes from).
bool ReadProfileFile(const std::string& path, std::string& bytes) {
  if (ReadFile(path, bytes)) return true;
  // Only a missing file triggers the case-insensitive search; other open failures are returned as
  // they are.
  if (errno != ENOENT) return false;
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string wanted = hive::FoldCase(slash == std::string::npos ? path : path.substr(slash + 1));
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> matches;
  while (const dirent* e = ::readdir(d))
    if (hive::FoldCase(e->d_name) == wanted) matches.emplace_back(e->d_name);
  ::closedir(d);
  if (matches.empty()) return false;
  // Sorting makes the choice repeatable when several names fold to the same form.
  std::sort(matches.begin(), matches.end());
  return ReadFile(dir + (dir.back() == '/' ? "" : "/") + matches.front(), bytes);
}

bool SameAnsiName(std::string_view a, std::string_view b) {
  return hive::SameName(AnsiToUtf8(a), AnsiToUtf8(b));
}

DWORD CopyText(std::string_view text, LPSTR out, DWORD size) {
  // Needs size of at least 1: size 5 and "abcdef" give "abcd" and the result 4.
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

// Zero-terminated names and a closing zero; a list that does not fit is cut at a
// byte boundary and still ends in two zeros.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size) {
  std::string list;
  for (const std::string& n : names) list.append(n).push_back('\0');
  if (size < 2) {
    out[0] = '\0';
    return 0;
  }
  if (list.size() + 1 <= size) {
    std::memcpy(out, list.data(), list.size());
    out[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
  }
  // Names "a" and "bc" make a 5-byte list; with size 5, three bytes ("a", zero, "b") are copied
  // and two zeros added, and the result is 3.
  std::memcpy(out, list.data(), size - 2);
  out[size - 2] = '\0';
  out[size - 1] = '\0';
  return size - 2;
}

std::string Unquoted(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  // A null or empty buffer gets nothing written and the result 0.
  if (!lpReturnedString || nSize == 0) return 0;
  std::string_view def = lpDefault ? lpDefault : "";
  while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
  // Trailing spaces of the default were dropped above; without a file name the default is the
  // answer.
  if (!lpFileName) return CopyText(def, lpReturnedString, nSize);

  std::string path = AnsiToUtf8(lpFileName);
  if (path.find('/') == std::string::npos) {
    char dir[MAX_PATH];
    UINT len = GetWindowsDirectoryA(dir, MAX_PATH);
    // The directory goes in front only when its path fits MAX_PATH; otherwise the bare name stays
    // relative to the working directory.
    if (len > 0 && len < MAX_PATH) path = AnsiToUtf8(std::string_view(dir, len)) + "/" + path;
  }
  std::string bytes;
  std::vector<profile::Section> sections;
  // A missing or unreadable file leaves no sections, so lists come out empty and a value lookup
  // gives the default.
  if (ReadProfileFile(path, bytes)) sections = profile::Parse(profile::FileTextToAnsi(bytes));

  if (!lpAppName) {
    std::vector<std::string> names;
    for (const auto& s : sections) names.push_back(s.name);
    return CopyList(names, lpReturnedString, nSize);
  }
  auto section = std::find_if(sections.begin(), sections.end(),
                              [&](const auto& s) { return SameAnsiName(s.name, lpAppName); });
  // A null key asks for the section's key names, an empty list when the section is absent.
  if (!lpKeyName) {
    std::vector<std::string> names;
    if (section != sections.end())
      for (const auto& e : section->entries) names.push_back(e.first);
    return CopyList(names, lpReturnedString, nSize);
  }
  if (section != sections.end()) {
    for (const auto& e : section->entries)
      if (SameAnsiName(e.first, lpKeyName))
        return CopyText(Unquoted(e.second), lpReturnedString, nSize);
  }
  return CopyText(def, lpReturnedString, nSize);
}

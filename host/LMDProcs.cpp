/*
 * Path helpers for file names and system directories. FileNameStart splits a path at its last "/",
 * "\" or ":". PrefixDirectory fetches the directory of a prefix through fixed-size queries and
 * then adds or removes one trailing delimiter as asked.
 */
#include "host/LMDProcs.h"

#include <vector>

#include "platform/Kernel32.h"

namespace {

constexpr char kPathDelim = '/';

bool IsDelimiter(char c) {
  return c == '/' || c == '\\';
}

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// A directory query into a 260-byte buffer; a result that does not fit is no result.
template <class Query>
std::string Directory(Query query) {
  // On success the query returns the length without the NUL. A result of MAX_PATH or more is the
  // size it needed, and both that and a failed 0 give an empty text.
  char buffer[MAX_PATH];
  UINT n = query(buffer, MAX_PATH);
  return n < MAX_PATH ? std::string(buffer, n) : std::string();
}

}  // namespace

size_t FileNameStart(std::string_view path) {
  size_t pos = path.find_last_of("/\\:");
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string ProgramDirectory() {
  std::string path = ProgramFileName();
  return path.substr(0, FileNameStart(path));
}

std::string PrefixDirectory(TLMDPathPrefix prefix, bool withSlash) {
  std::string result;
  switch (prefix) {
    case ppWindows:
      result = Directory(GetWindowsDirectoryA);
      break;
    case ppSystem:
      result = Directory(GetSystemDirectoryA);
      break;
    case ppProgram:
      result = ProgramDirectory();
      break;
    case ppFixed:
      break;
  }
  if (withSlash) {
    // ppFixed leaves the text empty, so with withSlash it comes back as "/" alone.
    if (result.empty() || !IsDelimiter(result.back())) result.push_back(kPathDelim);
  } else if (!IsBlank(result) && IsDelimiter(result.back())) {
    result.pop_back();
  }
  return result;
}

#include "platform/Kernel32.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

BOOL Fail(DWORD error) {
  last_error = error;
  return FALSE;
}

// Copies text and its zero when they fit; returns the length, or the size needed
// (with the zero) when uSize is too small: the rule of the directory queries.
UINT CopyPathResult(const std::string& text, LPSTR buffer, UINT size) {
  if (buffer == nullptr || size < text.size() + 1) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

std::string HostName() {
  if (const char* seam = std::getenv("KORVANTIS_HOSTNAME")) return seam;
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

DWORD GetLastError() {
  return last_error;
}
void SetLastError(DWORD dwErrCode) {
  last_error = dwErrCode;
}

BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
  if (pcbBuffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(hint > 0 ? static_cast<size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  while ((rc = getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found)) == ERANGE) {
    scratch.resize(scratch.size() * 2);
  }
  if (rc != 0 || found == nullptr || found->pw_name == nullptr) return Fail(ERROR_NONE_MAPPED);
  const std::string name = Utf8ToAnsi(found->pw_name);
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (lpBuffer == nullptr || *pcbBuffer < needed) {
    *pcbBuffer = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(lpBuffer, name.c_str(), needed);
  *pcbBuffer = needed;
  return TRUE;
}

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
  if (nSize == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // NetBIOS knows no domains: only the first label names the machine.
  std::string host = HostName();
  host = host.substr(0, host.find('.'));
  std::string name = Utf8ToAnsi(host);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (name.empty() || name.size() > MAX_COMPUTERNAME_LENGTH) {
    return Fail(ERROR_INVALID_COMPUTERNAME);
  }
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (lpBuffer == nullptr || *nSize < needed) {
    *nSize = needed;
    return Fail(ERROR_BUFFER_OVERFLOW);
  }
  std::memcpy(lpBuffer, name.c_str(), needed);
  *nSize = static_cast<DWORD>(name.size());
  return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyPathResult("/etc", lpBuffer, uSize);
}

UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  return CopyPathResult("/usr/lib", lpBuffer, uSize);
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule != nullptr) return Fail(ERROR_MOD_NOT_FOUND);
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return Fail(ERROR_FILE_NOT_FOUND);
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  path = Utf8ToAnsi(path);
  if (lpFilename == nullptr || nSize == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (path.size() + 1 > nSize) {
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    last_error = ERROR_INSUFFICIENT_BUFFER;
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  last_error = ERROR_SUCCESS;
  return static_cast<DWORD>(path.size());
}

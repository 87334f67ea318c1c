/*
 * Supplies Windows kernel32-style calls on Linux. They cover the user and computer names, fixed
 * directories, the executable path and a version taken from uname. They also cover memory figures
 * from sysinfo and /proc, processor facts from sysconf, uname and CPUID, the temporary path and
 * environment block, and language and locale data from the environment and the C library.
 * Time-zone rules are found by probing localtime, and key state comes from keyboard LEDs. Failures
 * record a thread-local error through Fail, and texts reach callers in the ANSI code page via
 * Utf8ToAnsi. Locale queries run GetLocaleInfoA → OpenLocale → LocaleItem, which turns lconv and
 * nl_langinfo data into Windows forms.
 */
#include "platform/Kernel32.h"

#include <dirent.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Cpuid.h"

extern char** environ;

namespace {

// thread_local: each thread sees only the errors its own calls set, through Fail, SetLastError and
// the direct assignments below.
thread_local DWORD last_error = ERROR_SUCCESS;

// Returns FALSE, i.e. 0; GetLocaleInfoA also returns this as its int failure value.
BOOL Fail(DWORD error) {
  last_error = error;
  return FALSE;
}

// Copies text and its zero when they fit; returns the length, or the size needed
// (with the zero) when uSize is too small: the rule of the directory queries.
UINT CopyPathResult(const std::string& text, LPSTR buffer, UINT size) {
  // Example: "/etc" with size 4 fails the test (4 < 5) and returns 5 without copying. With size 5
  // the text is copied and 4 is returned. A null buffer always returns the size needed.
  if (buffer == nullptr || size < text.size() + 1) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

std::string HostName() {
  // When set, even to an empty string, KORVANTIS_HOSTNAME replaces the system's host name.
  if (const char* seam = std::getenv("KORVANTIS_HOSTNAME")) return seam;
  char name[256] = {};
  // Passing one byte less than the zero-filled array keeps a terminating zero even if the name is
  // truncated.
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
  // sysconf may report no bound (-1); the buffer then starts at 16384 bytes.
  std::vector<char> scratch(hint > 0 ? static_cast<size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc;
  // ERANGE means the scratch buffer was too small; it doubles until the entry fits.
  while ((rc = getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found)) == ERANGE) {
    scratch.resize(scratch.size() * 2);
  }
  if (rc != 0 || found == nullptr || found->pw_name == nullptr) return Fail(ERROR_NONE_MAPPED);
  const std::string name = Utf8ToAnsi(found->pw_name);
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  // On both failure and success, *pcbBuffer counts the terminating zero.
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
  // With no dot, find returns npos and the whole name is kept. Example: "web7.local" becomes
  // "web7" and then "WEB7"; only ASCII letters are upper-cased.
  host = host.substr(0, host.find('.'));
  std::string name = Utf8ToAnsi(host);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // A name that is empty or too long fails instead of being truncated.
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
  // Only the calling executable (a null module) is known.
  if (hModule != nullptr) return Fail(ERROR_MOD_NOT_FOUND);
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return Fail(ERROR_FILE_NOT_FOUND);
    // readlink neither terminates the text nor reports truncation. A result that fills the buffer
    // may be cut short, so the buffer doubles and the read repeats.
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  path = Utf8ToAnsi(path);
  if (lpFilename == nullptr || nSize == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // A too-small buffer receives nSize-1 characters plus a zero; the call returns nSize with
  // ERROR_INSUFFICIENT_BUFFER.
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

// ---- Version ----

BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  // Only the exact size of OSVERSIONINFOA is accepted.
  if (lpVersionInformation == nullptr ||
      lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  utsname uts{};
  if (uname(&uts) != 0) return Fail(ERROR_NOT_SUPPORTED);
  unsigned numbers[3] = {0, 0, 0};
  const char* p = uts.release;
  // Example: release "5.15.0-91-generic" gives 5, 15 and 0, leaving p at "-91-generic". Release
  // "6.8" gives 6 and 8, then stops at the end with a build number of 0 and an empty rest.
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    numbers[i] = static_cast<unsigned>(std::strtoul(p, &end, 10));
    p = end;
    if (*p != '.') break;
    ++p;
  }
  OSVERSIONINFOA& v = *lpVersionInformation;
  v.dwMajorVersion = numbers[0];
  v.dwMinorVersion = numbers[1];
  v.dwBuildNumber = numbers[2];
  v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(v.szCSDVersion, 0, sizeof v.szCSDVersion);
  // The memset and the size-1 bound keep the copy zero-terminated.
  std::strncpy(v.szCSDVersion, p, sizeof v.szCSDVersion - 1);
  return TRUE;
}

// ---- Memory ----

namespace {

// Figures of /proc/meminfo in kilobytes, by name ("MemTotal:" ...).
std::optional<uint64_t> ProcField(const char* file, std::string_view name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Requires the name followed directly by ':'. strtoull skips the padding, so "MemTotal:
    // 16314952 kB" yields 16314952. A missing file or line yields nullopt.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ':') {
      return std::strtoull(line.c_str() + name.size() + 1, nullptr, 10);
    }
  }
  return std::nullopt;
}

uint64_t UserAddressSpace() {
#if defined(__x86_64__) || defined(__aarch64__)
  // 1<<47 is 128 TiB of user space on these 64-bit targets; 3<<30 is 3 GiB otherwise.
  uint64_t size = uint64_t{1} << 47;
#else
  uint64_t size = uint64_t{3} << 30;
#endif
  rlimit limit{};
  // A finite RLIMIT_AS below that size becomes the process's address space.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < size) {
    size = limit.rlim_cur;
  }
  return size;
}

}  // namespace

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
  if (lpBuffer == nullptr || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return Fail(ERROR_NOT_SUPPORTED);
  // A mem_unit of 0 is taken as 1 byte.
  const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  uint64_t total = si.totalram * unit;
  uint64_t avail = (si.freeram + si.bufferram) * unit;
  // /proc/meminfo overrides the sysinfo figures when present; MemAvailable includes reclaimable
  // memory that freeram leaves out.
  if (auto kb = ProcField("/proc/meminfo", "MemTotal")) total = *kb * 1024;
  if (auto kb = ProcField("/proc/meminfo", "MemAvailable")) avail = *kb * 1024;
  // Clamping keeps total - avail from underflowing in the load figure.
  if (avail > total) avail = total;
  const uint64_t swap_total = si.totalswap * unit;
  const uint64_t swap_free = si.freeswap * unit;
  const uint64_t address_space = UserAddressSpace();
  uint64_t used_space = ProcField("/proc/self/status", "VmSize").value_or(0) * 1024;
  if (used_space > address_space) used_space = address_space;

  MEMORYSTATUSEX& m = *lpBuffer;
  // Example: total 8 GiB and avail 2 GiB give (6 × 100) / 8 = 75.
  m.dwMemoryLoad = total ? static_cast<DWORD>((total - avail) * 100 / total) : 0;
  m.ullTotalPhys = total;
  m.ullAvailPhys = avail;
  // Page-file figures are RAM plus swap.
  m.ullTotalPageFile = total + swap_total;
  m.ullAvailPageFile = avail + swap_free;
  m.ullTotalVirtual = address_space;
  m.ullAvailVirtual = address_space - used_space;
  m.ullAvailExtendedVirtual = 0;
  return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
  if (lpBuffer == nullptr) return;
  MEMORYSTATUSEX ex{};
  ex.dwLength = sizeof ex;
  if (!GlobalMemoryStatusEx(&ex)) return;
  // Any figure of 4 GiB or more becomes 0xFFFFFFFF.
  auto clamp = [](DWORDLONG v) { return static_cast<DWORD>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };
  lpBuffer->dwLength = sizeof(MEMORYSTATUS);
  lpBuffer->dwMemoryLoad = ex.dwMemoryLoad;
  lpBuffer->dwTotalPhys = clamp(ex.ullTotalPhys);
  lpBuffer->dwAvailPhys = clamp(ex.ullAvailPhys);
  lpBuffer->dwTotalPageFile = clamp(ex.ullTotalPageFile);
  lpBuffer->dwAvailPageFile = clamp(ex.ullAvailPageFile);
  lpBuffer->dwTotalVirtual = clamp(ex.ullTotalVirtual);
  lpBuffer->dwAvailVirtual = clamp(ex.ullAvailVirtual);
}

// ---- Processor ----

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (lpSystemInfo == nullptr) return;
  SYSTEM_INFO& s = *lpSystemInfo;
  s = {};
  const long page = sysconf(_SC_PAGESIZE);
  s.dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  s.dwAllocationGranularity = s.dwPageSize;
  s.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(s.dwPageSize));
  // Example: a 4096-byte page and 2^47 of address space give 0x7FFFFFFFEFFF.
  s.lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(UserAddressSpace() - s.dwPageSize - 1));
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  s.dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  // A shift by the full width of DWORD_PTR is undefined, so 64 or more processors get all bits set
  // directly. Four processors give 0xF.
  s.dwActiveProcessorMask = s.dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8
                                ? ~DWORD_PTR{0}
                                : (DWORD_PTR{1} << s.dwNumberOfProcessors) - 1;

  utsname uts{};
  const std::string machine = uname(&uts) == 0 ? uts.machine : "";
  if (machine == "x86_64") {
    s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    s.dwProcessorType = PROCESSOR_AMD_X8664;
  } else if (machine == "i386") {
    s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    s.dwProcessorType = PROCESSOR_INTEL_386;
  } else if (machine == "i486") {
    s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    s.dwProcessorType = PROCESSOR_INTEL_486;
  } else if (machine == "i586" || machine == "i686") {
    s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    s.dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  } else if (machine == "aarch64") {
    // Windows gives these processors no type number.
    s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
  } else if (machine.rfind("arm", 0) == 0) {
    s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
  } else {
    s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
  }

  CpuidRegisters r;
  // Without CPUID leaf 1, level and revision stay 0 from the reset above.
  if (Cpuid(1, r)) {
    const unsigned family = (r.eax >> 8) & 0xF;
    const unsigned model = (r.eax >> 4) & 0xF;
    const unsigned ext_family = family == 0xF ? (r.eax >> 20) & 0xFF : 0;
    const unsigned ext_model = (family == 0x6 || family == 0xF) ? (r.eax >> 16) & 0xF : 0;
    s.wProcessorLevel = static_cast<WORD>(family + ext_family);
    // Example: eax 0x000906EA has stepping A, model E, family 6 and extended model 9. That gives
    // level 6 and revision ((0xE | 0x90) << 8) | 0xA = 0x9E0A.
    s.wProcessorRevision = static_cast<WORD>(((model | (ext_model << 4)) << 8) | (r.eax & 0xF));
  }
}

// ---- Paths and environment ----

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir != nullptr && *dir != '\0' ? Utf8ToAnsi(dir) : "/tmp";
  // Always ends in '/': "/tmp" becomes "/tmp/".
  if (path.back() != '/') path += '/';
  return CopyPathResult(path, lpBuffer, nBufferLength);
}

LPSTR GetEnvironmentStringsA() {
  std::string block;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    block += Utf8ToAnsi(*entry);
    block += '\0';
  }
  // A second zero closes the block; an empty environment yields a single zero byte.
  block += '\0';
  auto copy = std::make_unique<char[]>(block.size());
  std::memcpy(copy.get(), block.data(), block.size());
  // The caller owns the block until it hands it back to FreeEnvironmentStringsA.
  return copy.release();
}

BOOL FreeEnvironmentStringsA(LPSTR penv) {
  // The pointer must come from GetEnvironmentStringsA, because unique_ptr<char[]> frees it with
  // delete[]; a null pointer is accepted.
  std::unique_ptr<char[]> owned(penv);
  return TRUE;
}

// ---- Language and locale ----

namespace {

struct Language {
  LANGID id;
  const char* posix;  // language_TERRITORY
  const char* name;
};

// The languages the installation is likely to meet; the first entry of a language
// is its default territory.
constexpr Language kLanguages[] = {
    {0x0409, "en_US", "English (United States)"},
    {0x0809, "en_GB", "English (United Kingdom)"},
    {0x0C09, "en_AU", "English (Australia)"},
    {0x1009, "en_CA", "English (Canada)"},
    {0x0419, "ru_RU", "Russian"},
    {0x0422, "uk_UA", "Ukrainian"},
    {0x0423, "be_BY", "Belarusian"},
    {0x043F, "kk_KZ", "Kazakh"},
    {0x0407, "de_DE", "German (Germany)"},
    {0x0C07, "de_AT", "German (Austria)"},
    {0x0807, "de_CH", "German (Switzerland)"},
    {0x040C, "fr_FR", "French (France)"},
    {0x080C, "fr_BE", "French (Belgium)"},
    {0x0C0C, "fr_CA", "French (Canada)"},
    {0x100C, "fr_CH", "French (Switzerland)"},
    {0x0C0A, "es_ES", "Spanish (Spain)"},
    {0x080A, "es_MX", "Spanish (Mexico)"},
    {0x0410, "it_IT", "Italian (Italy)"},
    {0x0415, "pl_PL", "Polish"},
    {0x0405, "cs_CZ", "Czech"},
    {0x0402, "bg_BG", "Bulgarian"},
    {0x041F, "tr_TR", "Turkish"},
    {0x0816, "pt_PT", "Portuguese (Portugal)"},
    {0x0416, "pt_BR", "Portuguese (Brazil)"},
    {0x0413, "nl_NL", "Dutch (Netherlands)"},
    {0x041D, "sv_SE", "Swedish"},
    {0x040B, "fi_FI", "Finnish"},
    {0x0406, "da_DK", "Danish"},
    {0x0414, "nb_NO", "Norwegian (Bokmal)"},
    {0x0411, "ja_JP", "Japanese"},
    {0x0804, "zh_CN", "Chinese (PRC)"},
    {0x0404, "zh_TW", "Chinese (Taiwan)"},
    {0x0412, "ko_KR", "Korean"},
    {0x0418, "ro_RO", "Romanian"},
    {0x040E, "hu_HU", "Hungarian"},
    {0x0408, "el_GR", "Greek"},
    {0x0426, "lv_LV", "Latvian"},
    {0x0427, "lt_LT", "Lithuanian"},
    {0x0425, "et_EE", "Estonian"},
    {0x040D, "he_IL", "Hebrew"},
    {0x0401, "ar_SA", "Arabic (Saudi Arabia)"},
};

std::string FirstEnv(std::initializer_list<const char*> names) {
  // Returns the first non-empty variable in the given order, or "" when none is set.
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// "ru_RU.UTF-8@euro" -> language id; the C locale is US English.
LANGID LangIdOfLocaleName(const std::string& locale) {
  // Example: "ru_RU.UTF-8@euro" is cut to "ru_RU", which matches 0x0419 exactly.
  const std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return 0x0409;
  for (const Language& l : kLanguages) {
    if (name == l.posix) return l.id;
  }
  // Falls back to the two-letter language, so "de_LU" matches the first German entry, 0x0407. An
  // unknown language such as "xx" gives LANG_NEUTRAL.
  const std::string language = name.substr(0, name.find('_'));
  for (const Language& l : kLanguages) {
    if (language == std::string_view(l.posix).substr(0, 2)) return l.id;
  }
  return LANG_NEUTRAL;
}

// The C library's locale for a locale identifier: the user's own format settings for
// the thread's locale and the defaults, the language's UTF-8 locale for others.
struct LocaleHandle {
  locale_t handle = static_cast<locale_t>(0);
  LocaleHandle() = default;
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;
  ~LocaleHandle() {
    if (handle != static_cast<locale_t>(0)) freelocale(handle);
  }
};

bool OpenLocale(LCID lcid, LocaleHandle& out) {
  // These three identifiers open the process environment's locale through the "" name.
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == GetThreadLocale()) {
    out.handle = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    // A locale the machine does not have installed reads as the C locale.
    if (out.handle == static_cast<locale_t>(0)) {
      out.handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    }
    return out.handle != static_cast<locale_t>(0);
  }
  for (const Language& l : kLanguages) {
    // Only the low 16 bits, the language id, are compared.
    if (l.id != (lcid & 0xFFFF)) continue;
    // Tries each spelling in turn; the first one installed on the machine is used.
    for (const char* suffix : {".UTF-8", ".utf8", ""}) {
      const std::string name = std::string(l.posix) + suffix;
      out.handle = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
      if (out.handle != static_cast<locale_t>(0)) return true;
    }
  }
  return false;
}

// strftime's conversions in Windows picture form; other characters are quoted when
// they are letters, so the picture reads back as the same text.
std::string PictureOfStrftime(std::string_view fmt) {
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    // A '%' in last place is copied as plain text. Quoting letters turns "%Hh%M" into "HH'h'mm".
    if (c != '%' || i + 1 == fmt.size()) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        out += '\'';
        out += c;
        out += '\'';
      } else {
        out += c;
      }
      continue;
    }
    char conv = fmt[++i];
    // Flags and widths of glibc's extensions ("%-d", "%0e", "%Ey") are skipped.
    while ((conv == '-' || conv == '_' || conv == '0' || conv == '^' || conv == '#' ||
            conv == 'E' || conv == 'O') &&
           i + 1 < fmt.size()) {
      conv = fmt[++i];
    }
    switch (conv) {
      case 'd':
        out += "dd";
        break;
      case 'e':
        out += "d";
        break;
      case 'm':
        out += "MM";
        break;
      case 'y':
        out += "yy";
        break;
      case 'Y':
        out += "yyyy";
        break;
      case 'b':
      case 'h':
        out += "MMM";
        break;
      case 'B':
        out += "MMMM";
        break;
      case 'a':
        out += "ddd";
        break;
      case 'A':
        out += "dddd";
        break;
      case 'H':
        out += "HH";
        break;
      case 'k':
        out += "H";
        break;
      case 'I':
        out += "hh";
        break;
      case 'l':
        out += "h";
        break;
      case 'M':
        out += "mm";
        break;
      case 'S':
        out += "ss";
        break;
      case 'p':
      case 'P':
        out += "tt";
        break;
      case 'D':
        out += "MM/dd/yy";
        break;
      case 'F':
        out += "yyyy-MM-dd";
        break;
      case 'T':
        out += "HH:mm:ss";
        break;
      case 'R':
        out += "HH:mm";
        break;
      case 'r':
        out += "hh:mm:ss tt";
        break;
      case '%':
        out += '%';
        break;
      // Conversions that are dropped leave their neighbours joined, so the picture may lose text.
      default:
        break;  // time zone, week numbers and the like have no picture letter
    }
  }
  return out;
}

// First character between two fields of a picture: the date or time separator.
std::optional<std::string> SeparatorOf(const std::string& picture) {
  size_t i = 0;
  while (i < picture.size() && std::strchr("dMyHhmst", picture[i]) != nullptr) ++i;
  if (i == 0 || i == picture.size()) return std::nullopt;
  size_t j = i;
  while (j < picture.size() && std::strchr("dMyHhmst", picture[j]) == nullptr) ++j;
  if (j == picture.size()) return std::nullopt;
  std::string sep = picture.substr(i, j - i);
  // A quoted literal such as the 'h' in "HH'h'mm" is no separator.
  if (sep.find('\'') != std::string::npos) return std::nullopt;
  return sep;
}

// glibc's grouping ("\3\3", "\3\2", "\3\177") in Windows form ("3;0", "3;2;0", "3").
std::string WindowsGrouping(const char* grouping) {
  std::vector<int> groups;
  bool repeat = true;
  for (const char* g = grouping; *g != '\0'; ++g) {
    // CHAR_MAX or a negative byte ends grouping altogether, so no trailing ";0" is added.
    if (*g == CHAR_MAX || *g < 0) {
      repeat = false;
      break;
    }
    groups.push_back(*g);
  }
  if (groups.empty()) return "0";
  // Trailing repeats collapse because ";0" already repeats the last group: "\3\3" becomes "3;0".
  while (repeat && groups.size() > 1 && groups.back() == groups[groups.size() - 2]) {
    groups.pop_back();
  }
  std::string out;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i) out += ';';
    out += std::to_string(groups[i]);
  }
  if (repeat) out += ";0";
  return out;
}

// Windows' negative currency format number for POSIX's sign position, symbol placement
// and separation.
std::optional<int> NegativeCurrencyFormat(int precedes, int sep, int posn) {
  // CHAR_MAX marks a field the locale leaves unspecified; posn must index the table's 0..4.
  if (precedes == CHAR_MAX || sep == CHAR_MAX || posn == CHAR_MAX || posn < 0 || posn > 4) {
    return std::nullopt;
  }
  static constexpr int table[2][2][5] = {
      // symbol after: no space / space
      {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
      // symbol before: no space / space
      {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
  };
  // Example: symbol before, no space and posn 1 select table[1][0][1] = 1.
  return table[precedes ? 1 : 0][sep ? 1 : 0][posn];
}

std::optional<std::string> LocaleItem(locale_t loc, LCTYPE type) {
  // localeconv's record is shared; copy it at once. Its texts belong to loc.
  locale_t previous = uselocale(loc);
  // The copy's string pointers still refer to loc's data, so they are valid only while loc lives;
  // the caller's LocaleHandle outlives this call.
  const lconv conv = *localeconv();
  uselocale(previous);
  const lconv* lc = &conv;
  auto text = [](const char* s) -> std::optional<std::string> {
    return s != nullptr ? std::optional<std::string>(s) : std::nullopt;
  };
  auto number = [](int v) -> std::optional<std::string> {
    if (v == CHAR_MAX || v < 0) return std::nullopt;
    return std::to_string(v);
  };
  const std::string date_picture = PictureOfStrftime(nl_langinfo_l(D_FMT, loc));
  const std::string time_picture = PictureOfStrftime(nl_langinfo_l(T_FMT, loc));
  switch (type) {
    case LOCALE_ICALENDARTYPE:
      return "1";  // the C library's calendar is the Gregorian one
    case LOCALE_ICURRDIGITS:
      return number(lc->frac_digits);
    case LOCALE_ICURRENCY:
      if (lc->p_cs_precedes == CHAR_MAX || lc->p_sep_by_space == CHAR_MAX) return std::nullopt;
      // Example: symbol after the number with a space gives 1 + 2 = 3.
      return std::to_string((lc->p_cs_precedes ? 0 : 1) + (lc->p_sep_by_space ? 2 : 0));
    case LOCALE_IFIRSTDAYOFWEEK: {
#ifdef __GLIBC__
      // _NL_TIME_WEEK_1STDAY is a date, 19971130 a Sunday; FIRST_WEEKDAY counts from it.
      const auto base = reinterpret_cast<uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc));
      const int first = *nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc);
      // Example: base 19971130 and first 2 give Sunday-based (0 + 2 - 1 + 7) % 7 = 1; (1 + 6) % 7
      // = 0 then makes Monday 0.
      const int sunday_based = (static_cast<int>(base == 19971201 ? 1 : 0) + first - 1 + 7) % 7;
      return std::to_string((sunday_based + 6) % 7);
#else
      return std::nullopt;
#endif
    }
    case LOCALE_IFIRSTWEEKOFYEAR: {
#ifdef __GLIBC__
      const int min_days = *nl_langinfo_l(_NL_TIME_WEEK_1STWEEK, loc);
      // Maps the minimum days of the first week, 1, 7 or 4, to "0", "1" or "2"; any other count
      // has no answer.
      if (min_days == 1) return "0";
      if (min_days == 7) return "1";
      if (min_days == 4) return "2";
#endif
      return std::nullopt;
    }
    case LOCALE_ILZERO:
      return "1";  // the C library always writes "0.5"
    case LOCALE_INEGNUMBER:
      return "1";  // and "-1.1"
    case LOCALE_SNEGATIVESIGN:
      return "-";
    case LOCALE_SPOSITIVESIGN:
      return "";
    case LOCALE_IMEASURE: {
#ifdef __GLIBC__
      const int system = *nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
      // glibc's measurement 1 maps to "0" and 2 to "1".
      if (system == 1) return "0";
      if (system == 2) return "1";
#endif
      return std::nullopt;
    }
    case LOCALE_INEGCURR: {
      auto f = NegativeCurrencyFormat(lc->n_cs_precedes, lc->n_sep_by_space, lc->n_sign_posn);
      if (!f) return std::nullopt;
      return std::to_string(*f);
    }
    case LOCALE_ITIME:
      return time_picture.find('h') != std::string::npos ? "0" : "1";
    case LOCALE_S1159:
      return text(nl_langinfo_l(AM_STR, loc));
    case LOCALE_S2359:
      return text(nl_langinfo_l(PM_STR, loc));
    case LOCALE_SCURRENCY:
      return text(lc->currency_symbol);
    case LOCALE_SDATE:
      return SeparatorOf(date_picture);
    case LOCALE_STIME:
      return SeparatorOf(time_picture);
    case LOCALE_SDECIMAL:
      return text(lc->decimal_point);
    case LOCALE_STHOUSAND:
      return text(lc->thousands_sep);
    case LOCALE_SGROUPING:
      return WindowsGrouping(lc->grouping);
    case LOCALE_SMONDECIMALSEP:
      return text(lc->mon_decimal_point);
    case LOCALE_SMONTHOUSANDSEP:
      return text(lc->mon_thousands_sep);
    case LOCALE_SMONGROUPING:
      return WindowsGrouping(lc->mon_grouping);
    case LOCALE_SSHORTDATE:
      return date_picture;
    case LOCALE_STIMEFORMAT:
      return time_picture;
    default:
      // LOCALE_IDIGITS, LOCALE_SLIST, LOCALE_SLONGDATE: the C library has no such item.
      return std::nullopt;
  }
}

}  // namespace

LANGID GetSystemDefaultLangID() {
  // The message language is read from LC_ALL, then LC_MESSAGES, then LANG; with none set it is
  // 0x0409.
  return LangIdOfLocaleName(FirstEnv({"LC_ALL", "LC_MESSAGES", "LANG"}));
}

LANGID GetUserDefaultLangID() {
  return GetSystemDefaultLangID();
}

LCID GetThreadLocale() {
  // LC_TIME replaces LC_MESSAGES here. OpenLocale treats this id like the defaults and opens the
  // environment's locale for it.
  return LangIdOfLocaleName(FirstEnv({"LC_ALL", "LC_TIME", "LANG"}));
}

DWORD VerLanguageNameA(DWORD wLang, LPSTR szLang, DWORD cchLang) {
  std::string name = "Language Neutral";
  for (const Language& l : kLanguages) {
    if (l.id == (wLang & 0xFFFF)) {
      name = l.name;
      break;
    }
  }
  // The returned length never counts the terminating zero.
  if (szLang == nullptr || cchLang == 0) return static_cast<DWORD>(name.size());
  // Truncates so the text and its zero fit in cchLang.
  if (name.size() >= cchLang) name.resize(cchLang - 1);
  std::memcpy(szLang, name.c_str(), name.size() + 1);
  return static_cast<DWORD>(name.size());
}

int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  // A count of 0 with a null buffer is allowed and asks only for the size.
  if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) return Fail(ERROR_INVALID_PARAMETER);
  LocaleHandle loc;
  if (!OpenLocale(Locale, loc)) return Fail(ERROR_INVALID_PARAMETER);
  const std::optional<std::string> item = LocaleItem(loc.handle, LCType);
  // An unknown item gives ERROR_INVALID_FLAGS, while an unknown locale above gives
  // ERROR_INVALID_PARAMETER.
  if (!item) return Fail(ERROR_INVALID_FLAGS);
  const std::string value = Utf8ToAnsi(*item);
  const int needed = static_cast<int>(value.size() + 1);
  // Both this size query and the success return count the terminating zero.
  if (cchData == 0) return needed;
  if (cchData < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpLCData, value.c_str(), value.size() + 1);
  return needed;
}

BOOL SetLocaleInfoA(LCID, LCTYPE, LPCSTR) {
  return Fail(ERROR_ACCESS_DENIED);
}

// ---- Time zone ----

namespace {

void PutWide(WCHAR (&out)[32], std::string_view utf8) {
  // Zone abbreviations are ASCII ("CET", "+04"); anything else is not a name here.
  size_t n = 0;
  for (char c : utf8) {
    if (n == 31) break;
    // At most 31 characters and a zero fit. Each non-ASCII byte becomes one '?'.
    out[n++] = static_cast<unsigned char>(c) < 0x80 ? static_cast<WCHAR>(c) : u'?';
  }
  out[n] = 0;
}

// The first second of [from, to) at which daylight saving differs from that at `from`.
time_t FindChange(time_t from, time_t to) {
  tm at{};
  localtime_r(&from, &at);
  const int dst = at.tm_isdst > 0;
  // Bisects while keeping `from` in the starting state, until the two ends are adjacent. If
  // nothing changes, the original `to` comes back.
  while (to - from > 1) {
    const time_t mid = from + (to - from) / 2;
    tm m{};
    localtime_r(&mid, &m);
    if ((m.tm_isdst > 0) == dst) {
      from = mid;
    } else {
      to = mid;
    }
  }
  return to;
}

// The change-over at `when` as Windows writes it: month, weekday, its occurrence in the
// month (5 = the last) and the local time on the clock before the change.
SYSTEMTIME ChangeOver(time_t when, long offset_before) {
  // Shifting by the offset and then reading as UTC yields the local clock fields without
  // consulting TZ.
  const time_t local = when + offset_before;
  tm t{};
  gmtime_r(&local, &t);
  static constexpr int days_in_month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month_days = days_in_month[t.tm_mon];
  const int year = t.tm_year + 1900;
  // February gets 29 days in Gregorian leap years.
  if (t.tm_mon == 1 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) month_days = 29;
  SYSTEMTIME st{};
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
  // Example: a Sunday on 10 March is the 2nd Sunday, (10-1)/7+1 = 2. Sunday 31 March has 31+7 >
  // 31, so it is the last (5).
  st.wDay = static_cast<WORD>(t.tm_mday + 7 > month_days ? 5 : (t.tm_mday - 1) / 7 + 1);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  return st;
}

}  // namespace

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
  if (lpTimeZoneInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  TIME_ZONE_INFORMATION& z = *lpTimeZoneInformation;
  z = {};
  // tzset rereads TZ, so a changed zone takes effect.
  tzset();
  const time_t now = time(nullptr);
  tm now_tm{};
  localtime_r(&now, &now_tm);
  // The year's mid-winter and mid-summer tell standard from daylight time.
  tm probe{};
  probe.tm_year = now_tm.tm_year;
  probe.tm_mday = 1;
  probe.tm_hour = 12;
  // tm_isdst -1 lets mktime decide whether daylight time applies at noon on each probe day.
  probe.tm_isdst = -1;
  const time_t jan = mktime(&probe);
  tm jan_tm{};
  localtime_r(&jan, &jan_tm);
  probe = {};
  probe.tm_year = now_tm.tm_year;
  probe.tm_mon = 6;
  probe.tm_mday = 1;
  probe.tm_hour = 12;
  probe.tm_isdst = -1;
  const time_t jul = mktime(&probe);
  tm jul_tm{};
  localtime_r(&jul, &jul_tm);

  const bool has_daylight = (jan_tm.tm_isdst > 0) != (jul_tm.tm_isdst > 0);
  // In a southern zone January is the daylight side, so July gives standard time.
  const tm& standard = jan_tm.tm_isdst > 0 ? jul_tm : jan_tm;
  // Example: standard UTC+1 (3600 s) gives a Bias of -60.
  z.Bias = static_cast<LONG>(-standard.tm_gmtoff / 60);
  PutWide(z.StandardName, standard.tm_zone != nullptr ? standard.tm_zone : "");
  if (!has_daylight) {
    PutWide(z.DaylightName, standard.tm_zone != nullptr ? standard.tm_zone : "");
    // Without daylight time both names are the same and both change-over dates stay zero.
    return TIME_ZONE_ID_UNKNOWN;
  }
  const tm& daylight = jan_tm.tm_isdst > 0 ? jan_tm : jul_tm;
  PutWide(z.DaylightName, daylight.tm_zone != nullptr ? daylight.tm_zone : "");
  // Example: daylight 7200 s against standard 3600 s gives -60.
  z.DaylightBias = static_cast<LONG>(-(daylight.tm_gmtoff - standard.tm_gmtoff) / 60);
  // One change lies between January and July, the other between July and next January.
  const time_t first = FindChange(jan, jul);
  // 365 days after the January probe bounds the second change.
  const time_t second = FindChange(jul, jan + 365 * 86400);
  const bool first_starts_daylight = jan_tm.tm_isdst <= 0;
  const time_t starts = first_starts_daylight ? first : second;
  const time_t ends = first_starts_daylight ? second : first;
  // The start of daylight time is read on the standard clock, its end on the daylight clock.
  z.DaylightDate = ChangeOver(starts, standard.tm_gmtoff);
  z.StandardDate = ChangeOver(ends, daylight.tm_gmtoff);
  return now_tm.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

// ---- Desktop settings, screen and keyboard ----

BOOL SystemParametersInfoA(UINT, UINT, PVOID, UINT) {
  // No desktop session to ask or to change.
  return Fail(ERROR_NOT_SUPPORTED);
}

// Every metric, whatever its index, is 0.
INT GetSystemMetrics(INT) {
  // Without a display Windows answers 0 for every metric.
  return 0;
}

namespace {

// Whether any keyboard's LED of this kind ("numlock", "capslock", "scrolllock") is lit.
bool LedLit(const std::string& kind) {
  // closedir runs on every return.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/sys/class/leds"), closedir);
  if (!dir) return false;
  const std::string suffix = "::" + kind;
  while (const dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    // Entries must end with "::" plus the kind, as in "input3::capslock".
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    std::ifstream in("/sys/class/leds/" + name + "/brightness");
    int brightness = 0;
    if (in >> brightness && brightness > 0) return true;
  }
  return false;
}

}  // namespace

BOOL GetKeyboardState(LPBYTE lpKeyState) {
  if (lpKeyState == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // All 256 keys read as up; only the three toggle keys may get 1.
  std::memset(lpKeyState, 0, 256);
  lpKeyState[VK_NUMLOCK] = LedLit("numlock") ? 1 : 0;
  lpKeyState[VK_CAPITAL] = LedLit("capslock") ? 1 : 0;
  lpKeyState[VK_SCROLL] = LedLit("scrolllock") ? 1 : 0;
  return TRUE;
}

BOOL SetKeyboardState(LPBYTE) {
  // Key state can never be set.
  return Fail(ERROR_ACCESS_DENIED);
}

// Synthesized key presses are ignored.
void keybd_event(BYTE, BYTE, DWORD, ULONG_PTR) {}

// System-information calls of kernel32, advapi32 and user32, answered from Linux:
// uname, sysinfo, /proc, sysconf, getpwuid, the C library's locale and time-zone data.
// Results, buffer rules and error numbers follow the Windows calls; texts are in the
// ANSI code page. Where Linux has nothing to answer with, the call fails the way the
// Windows call fails, so callers take their failed-query path.
#pragma once

#include "platform/WinTypes.h"

// Last error of the calling thread.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// The effective user's login name. *pcbBuffer counts the terminating zero, on input
// and on output; too small a buffer fails with ERROR_INSUFFICIENT_BUFFER and the
// needed size in *pcbBuffer.
BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
inline constexpr DWORD ERROR_INVALID_COMPUTERNAME = 1210;

// NetBIOS-style computer name: the host name's first label, upper-cased. On success
// *nSize is the length without the terminating zero. Too small a buffer fails with
// ERROR_BUFFER_OVERFLOW and the needed size (with zero) in *nSize; a label longer than
// 15 characters, or none, fails with ERROR_INVALID_COMPUTERNAME.
// KORVANTIS_HOSTNAME, when set, stands for the host name (tests, renamed machines).
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

// The Windows directory stands for the machine's configuration: "/etc".
// The system directory stands for the system's libraries: "/usr/lib".
// Both return the length without zero, or, when uSize is too small, the size needed
// with the zero (and the buffer is left alone).
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);

// Full path of the program file (hModule nullptr). A short buffer gets the path cut
// to nSize - 1 bytes plus zero, the result is nSize and the error
// ERROR_INSUFFICIENT_BUFFER. Other module handles fail with ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// ---- Version ----

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

// The kernel's release as the version: "6.8.0-45" gives 6.8, build 0, and "-45" as the
// service-pack text. The platform is the NT line. dwOSVersionInfoSize must be the
// record's size, else ERROR_INVALID_PARAMETER.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);

// ---- Memory ----

// The 32-bit record of the older call: every figure saturates at 4 GiB - 1.
struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
};
static_assert(sizeof(MEMORYSTATUS) == 32);
using LPMEMORYSTATUS = MEMORYSTATUS*;

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
};
static_assert(sizeof(MEMORYSTATUSEX) == 64);
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

// Physical memory from /proc/meminfo (available = MemAvailable), the page file as the
// commit space (memory plus swap), virtual as this process's address space (the user
// address range or RLIMIT_AS, less VmSize). dwLength must be set to the record's size.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);

// ---- Processor ----

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
inline constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;
inline constexpr DWORD PROCESSOR_INTEL_386 = 386;
inline constexpr DWORD PROCESSOR_INTEL_486 = 486;
inline constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
inline constexpr DWORD PROCESSOR_AMD_X8664 = 8664;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

// Processors online (sysconf), the page size as page size and allocation granularity,
// the processor type by machine (x86-64 8664, i586/i686 586, ...; 0 where Windows has
// no number), level and revision from the processor identification.
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// ---- Paths and environment ----

// TMPDIR, else "/tmp", always with a trailing "/". Returns the length without zero, or
// the size needed with the zero when nBufferLength is too small.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

// The process environment as "name=value" entries, each ending in a zero, the block in
// an empty entry. Free it with FreeEnvironmentStringsA.
LPSTR GetEnvironmentStringsA();
BOOL FreeEnvironmentStringsA(LPSTR penv);

// ---- Language and locale ----

inline constexpr LANGID LANG_NEUTRAL = 0x00;
inline constexpr DWORD SORT_DEFAULT = 0x0;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// Language of the user's locale environment (LC_ALL, LC_MESSAGES, LANG), as the
// language identifier Windows gives that language; the C locale counts as US English.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();
// The calling thread's locale: that of the format categories (LC_ALL, LC_TIME, LANG).
LCID GetThreadLocale();

// English name of the language, e.g. "Russian", "English (United States)"; unknown
// languages give "Language Neutral". Returns the length copied without zero (the name
// is cut to cchLang - 1).
DWORD VerLanguageNameA(DWORD wLang, LPSTR szLang, DWORD cchLang);

using LCTYPE = DWORD;
inline constexpr LCTYPE LOCALE_IMEASURE = 0x0D;
inline constexpr LCTYPE LOCALE_SLIST = 0x0C;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x0E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x0F;
inline constexpr LCTYPE LOCALE_SGROUPING = 0x10;
inline constexpr LCTYPE LOCALE_IDIGITS = 0x11;
inline constexpr LCTYPE LOCALE_ILZERO = 0x12;
inline constexpr LCTYPE LOCALE_SCURRENCY = 0x14;
inline constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x16;
inline constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x17;
inline constexpr LCTYPE LOCALE_SMONGROUPING = 0x18;
inline constexpr LCTYPE LOCALE_ICURRDIGITS = 0x19;
inline constexpr LCTYPE LOCALE_ICURRENCY = 0x1B;
inline constexpr LCTYPE LOCALE_INEGCURR = 0x1C;
inline constexpr LCTYPE LOCALE_SDATE = 0x1D;
inline constexpr LCTYPE LOCALE_STIME = 0x1E;
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x1F;
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x20;
inline constexpr LCTYPE LOCALE_ITIME = 0x23;
inline constexpr LCTYPE LOCALE_S1159 = 0x28;
inline constexpr LCTYPE LOCALE_S2359 = 0x29;
inline constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x50;
inline constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x51;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
inline constexpr LCTYPE LOCALE_ICALENDARTYPE = 0x1009;
inline constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
inline constexpr LCTYPE LOCALE_IFIRSTWEEKOFYEAR = 0x100D;
inline constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;

// One item of a locale, from the C library's data for it (localeconv, nl_langinfo),
// in Windows form ("3;0" groupings, "dd.MM.yyyy" pictures, format numbers). Returns
// the size with the zero; cchData 0 asks for the size only. Items the C library does
// not describe (LOCALE_IDIGITS, LOCALE_SLIST, LOCALE_SLONGDATE, and values the locale
// leaves unspecified) fail with ERROR_INVALID_FLAGS.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

// Locale data is the system's and read-only here: fails with ERROR_ACCESS_DENIED.
BOOL SetLocaleInfoA(LCID Locale, LCTYPE LCType, LPCSTR lpLCData);

// ---- Time zone ----

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;

struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

// The local time zone of the time-zone database (TZ, /etc/localtime): bias in minutes
// (UTC = local time + bias), the zone's abbreviations as names ("CET", "CEST"), and
// this year's change-over dates in the day-of-month form (wDay 1-5, 5 = last).
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// ---- Desktop settings, screen and keyboard ----
// No desktop session is reached from here: the settings queries fail and the screen
// metrics are 0, as Windows answers without a display. The lock-key states are the
// keyboard LEDs of /sys/class/leds.

inline constexpr UINT SPI_GETBEEP = 0x0001;
inline constexpr UINT SPI_SETBEEP = 0x0002;
inline constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
inline constexpr UINT SPI_SETKEYBOARDSPEED = 0x000B;
inline constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
inline constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;
inline constexpr UINT SPI_SETSCREENSAVEACTIVE = 0x0011;
inline constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
inline constexpr UINT SPI_SETKEYBOARDDELAY = 0x0017;
inline constexpr UINT SPI_SETDRAGFULLWINDOWS = 0x0025;
inline constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
inline constexpr UINT SPI_GETANIMATION = 0x0048;
inline constexpr UINT SPI_SETANIMATION = 0x0049;
inline constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;
inline constexpr UINT SPI_SETFONTSMOOTHING = 0x004B;
inline constexpr UINT SPI_GETWINDOWSEXTENSION = 0x005C;
inline constexpr UINT SPI_GETSNAPTODEFBUTTON = 0x005F;
inline constexpr UINT SPI_SETSNAPTODEFBUTTON = 0x0060;
inline constexpr UINT SPIF_UPDATEINIFILE = 0x01;
inline constexpr UINT SPIF_SENDCHANGE = 0x02;

struct ANIMATIONINFO {
  UINT cbSize;
  INT iMinAnimate;
};
static_assert(sizeof(ANIMATIONINFO) == 8);

BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

inline constexpr INT SM_CXSCREEN = 0;
inline constexpr INT SM_CYSCREEN = 1;
INT GetSystemMetrics(INT nIndex);

inline constexpr BYTE VK_CAPITAL = 0x14;
inline constexpr BYTE VK_NUMLOCK = 0x90;
inline constexpr BYTE VK_SCROLL = 0x91;
inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

// 256 entries; the low bit of the lock keys' entries is their toggle state.
BOOL GetKeyboardState(LPBYTE lpKeyState);
// The keyboard is not ours to change: fails with ERROR_ACCESS_DENIED.
BOOL SetKeyboardState(LPBYTE lpKeyState);
// Synthesised input needs a desktop session: ignored.
void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);

/*
 * Tests the Windows-style system queries as answered on Linux: the computer name from a host name,
 * the user name, fixed directories, the program path, the version from uname, memory figures, time
 * zone rules, locale items and language identifiers. Several calls share one buffer rule: when the
 * buffer is too small, they leave it untouched and report the size needed, counting the
 * terminating zero, while a successful call reports the length without it (GetUserNameA counts the
 * zero either way). Each case sets the environment it depends on through ScopedEnv, so the answers
 * do not depend on the machine.
 */
#include "platform/Kernel32.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include "tests/support/ScopedEnv.h"

namespace {

// Sets an environment variable for one test and puts the old value back.

TEST(ComputerName, NetBiosStyleFromHostName) {
  // One row per host name: whether the call succeeds, the name it writes, the size it leaves
  // behind and the error on failure.
  struct Case {
    const char* host;
    BOOL ok;
    const char* name;
    DWORD size_after;
    DWORD error;
  };
  // The first label is kept and upper-cased, so "backoffice.shop.example" gives "BACKOFFICE" and
  // size 10, which does not count the zero; 16 letters, or an empty name, fail and leave the size
  // at the 16 passed in.
  const Case cases[] = {
      {"backoffice.shop.example", TRUE, "BACKOFFICE", 10, 0},
      {"abcdefghijklmno", TRUE, "ABCDEFGHIJKLMNO", 15, 0},  // 15: the longest
      {"abcdefghijklmnop", FALSE, "", 16, ERROR_INVALID_COMPUTERNAME},
      {"", FALSE, "", 16, ERROR_INVALID_COMPUTERNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    ScopedEnv host("KORVANTIS_HOSTNAME", c.host);
    char buffer[16];
    // The 'x' fill means the name only reads back right if the call wrote its own terminating
    // zero.
    std::memset(buffer, 'x', sizeof buffer);
    DWORD size = 16;
    SetLastError(0);
    EXPECT_EQ(GetComputerNameA(buffer, &size), c.ok);
    EXPECT_EQ(size, c.size_after);
    if (c.ok) {
      EXPECT_EQ(std::string(buffer), c.name);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

// "till7" has 5 letters and needs 6 bytes with its zero, so a 5-byte buffer fails, gets 6 back in
// size and is not written to.
TEST(ComputerName, ShortBufferAsksForTheSizeWithZero) {
  ScopedEnv host("KORVANTIS_HOSTNAME", "till7");
  char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  DWORD size = 5;
  EXPECT_FALSE(GetComputerNameA(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::string(buffer, 5), "xxxxx");
}

// A size of 1 cannot hold any name and its zero, so the first call only reports the need; the
// second, given exactly that size, succeeds and leaves the same count, zero included.
TEST(UserName, SizeCountsTheTerminatingZero) {
  char buffer[64];
  DWORD size = 1;
  ASSERT_FALSE(GetUserNameA(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const DWORD needed = size;
  ASSERT_GT(needed, 1u);
  ASSERT_LE(needed, sizeof buffer);
  ASSERT_TRUE(GetUserNameA(buffer, &size));
  EXPECT_EQ(size, needed);
  EXPECT_EQ(std::strlen(buffer) + 1, needed);
}

// On success the length without the zero comes back (4 for "/etc"); when short, the size needed
// with the zero (9 for "/usr/lib"), and the buffer stays as it was.
TEST(Directories, LengthOrNeededSize) {
  char buffer[MAX_PATH];
  ASSERT_EQ(GetWindowsDirectoryA(buffer, MAX_PATH), 4u);
  EXPECT_STREQ(buffer, "/etc");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetSystemDirectoryA(buffer, 3), 9u);  // "/usr/lib" and its zero
  EXPECT_EQ(buffer[0], 'x');

  ScopedEnv tmp("TMPDIR", "/var/tmp");
  // The size comes before the buffer here, and a slash is added to TMPDIR: "/var/tmp" becomes
  // "/var/tmp/", 9 characters.
  ASSERT_EQ(GetTempPathA(MAX_PATH, buffer), 9u);
  EXPECT_STREQ(buffer, "/var/tmp/");
}

TEST(ModuleFileName, ProgramPathAndTruncation) {
  char expected[4096] = {};
  // readlink writes no terminating zero; the zeroed array and the one byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", expected, sizeof expected - 1), 0);
  char buffer[4096];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), expected);

  char small[6];
  // A 6-byte buffer receives the first 5 characters and a zero, and the call returns the full
  // buffer size, 6, with ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 6u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(expected, 5));
}

TEST(Version, KernelReleaseOnTheNtLine) {
  OSVERSIONINFOA v{};
  // A record size one byte short is refused rather than partly filled.
  v.dwOSVersionInfoSize = sizeof v - 1;
  EXPECT_FALSE(GetVersionExA(&v));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
  utsname uts{};
  ASSERT_EQ(uname(&uts), 0);
  // Joining the numbers and szCSDVersion rebuilds the uname release: "6.1.12-arch" would come back
  // as 6, 1, 12 and "-arch".
  const std::string prefix = std::to_string(v.dwMajorVersion) + "." +
                             std::to_string(v.dwMinorVersion) + "." +
                             std::to_string(v.dwBuildNumber) + v.szCSDVersion;
  EXPECT_EQ(prefix, uts.release);
}

TEST(Memory, FiguresAgreeWithTheKernelAndTheOldRecordSaturates) {
  MEMORYSTATUSEX ex{};
  // 32 is the length the old record below carries; the extended call accepts only its own size.
  ex.dwLength = 32;
  EXPECT_FALSE(GlobalMemoryStatusEx(&ex));
  ex.dwLength = sizeof ex;
  ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
  const uint64_t phys = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
  // MemTotal and the page count differ only by rounding to kilobytes.
  EXPECT_NEAR(double(ex.ullTotalPhys), double(phys), 4096.0);
  EXPECT_LE(ex.ullAvailPhys, ex.ullTotalPhys);
  EXPECT_LE(ex.dwMemoryLoad, 100u);
  EXPECT_GE(ex.ullTotalPageFile, ex.ullTotalPhys);
  EXPECT_LT(ex.ullAvailVirtual, ex.ullTotalVirtual);

  MEMORYSTATUS old{};
  GlobalMemoryStatus(&old);
  EXPECT_EQ(old.dwLength, 32u);
  // The old record's 32-bit fields saturate: 16 GiB of memory reads as 0xFFFFFFFF, while 2 GiB is
  // copied unchanged.
  EXPECT_EQ(old.dwTotalPhys, ex.ullTotalPhys > 0xFFFFFFFFu ? 0xFFFFFFFFu : ex.ullTotalPhys);
  EXPECT_EQ(old.dwTotalVirtual, 0xFFFFFFFFu);  // the 47-bit address space does not fit
}

TEST(TimeZone, BiasNamesAndChangeOvers) {
  struct Case {
    const char* tz;
    DWORD kind_if_not_unknown;
    LONG bias;
    const char16_t* standard;
    const char16_t* daylight;
    LONG daylight_bias;
    WORD dst_month, dst_day, dst_hour, std_month, std_day, std_hour;
  };
  // Bias is the minutes added to local time to reach UTC, so zones east of UTC are negative
  // (Berlin -60, Sydney -600); wDay 5 means the last such weekday of the month and 1 the first,
  // and zones without a change-over report zero dates and one name twice.
  const Case cases[] = {
      {"UTC", TIME_ZONE_ID_UNKNOWN, 0, u"UTC", u"UTC", 0, 0, 0, 0, 0, 0, 0},
      {"Europe/Moscow", TIME_ZONE_ID_UNKNOWN, -180, u"MSK", u"MSK", 0, 0, 0, 0, 0, 0, 0},
      // Last Sunday of March 02:00 CET, last Sunday of October 03:00 CEST.
      {"Europe/Berlin", 1, -60, u"CET", u"CEST", -60, 3, 5, 2, 10, 5, 3},
      // Southern hemisphere: first Sunday of October, first Sunday of April.
      {"Australia/Sydney", 1, -600, u"AEST", u"AEDT", -60, 10, 1, 2, 4, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedEnv tz("TZ", c.tz);
    TIME_ZONE_INFORMATION z{};
    const DWORD kind = GetTimeZoneInformation(&z);
    // Which of standard or daylight is reported depends on today's date, so zones with a
    // change-over only accept either.
    if (c.kind_if_not_unknown == TIME_ZONE_ID_UNKNOWN) {
      EXPECT_EQ(kind, TIME_ZONE_ID_UNKNOWN);
    } else {
      EXPECT_TRUE(kind == TIME_ZONE_ID_STANDARD || kind == TIME_ZONE_ID_DAYLIGHT);
    }
    EXPECT_EQ(z.Bias, c.bias);
    EXPECT_EQ(std::u16string(z.StandardName), c.standard);
    EXPECT_EQ(std::u16string(z.DaylightName), c.daylight);
    EXPECT_EQ(z.DaylightBias, c.daylight_bias);
    EXPECT_EQ(z.DaylightDate.wMonth, c.dst_month);
    EXPECT_EQ(z.DaylightDate.wDay, c.dst_day);
    EXPECT_EQ(z.DaylightDate.wHour, c.dst_hour);
    EXPECT_EQ(z.StandardDate.wMonth, c.std_month);
    EXPECT_EQ(z.StandardDate.wDay, c.std_day);
    EXPECT_EQ(z.StandardDate.wHour, c.std_hour);
    if (c.dst_month != 0) {
      EXPECT_EQ(z.DaylightDate.wDayOfWeek, 0);  // Sunday
      EXPECT_EQ(z.StandardDate.wDayOfWeek, 0);
    }
  }
}

TEST(Locale, CLocaleItemsInWindowsFormAndBufferRules) {
  ScopedEnv all("LC_ALL", "C");
  // The C locale answers as 0x0409, the identifier that VerLanguageNameA below names "English".
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  const LCID lcid = GetThreadLocale();
  struct Case {
    LCTYPE type;
    const char* value;  // nullptr: the item is not known here
  };
  // A known item returns its length with the zero; a null value marks an item that fails with
  // ERROR_INVALID_FLAGS.
  const Case cases[] = {
      {LOCALE_SDECIMAL, "."},        {LOCALE_STHOUSAND, ""},
      {LOCALE_SGROUPING, "0"},       {LOCALE_SSHORTDATE, "MM/dd/yy"},
      {LOCALE_SDATE, "/"},           {LOCALE_STIMEFORMAT, "HH:mm:ss"},
      {LOCALE_STIME, ":"},           {LOCALE_ITIME, "1"},
      {LOCALE_S1159, "AM"},          {LOCALE_IFIRSTDAYOFWEEK, "6"},
      {LOCALE_ICURRDIGITS, nullptr}, {LOCALE_SLIST, nullptr},
      {LOCALE_SLONGDATE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    char buffer[64];
    const int n = GetLocaleInfoA(lcid, c.type, buffer, sizeof buffer);
    if (c.value == nullptr) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    } else {
      EXPECT_EQ(n, int(std::strlen(c.value) + 1));
      EXPECT_STREQ(buffer, c.value);
    }
  }
  char buffer[4];
  // A null buffer of size 0 asks for the size: "MM/dd/yy" is 8 characters, so 9; a 4-byte buffer
  // then fails.
  EXPECT_EQ(GetLocaleInfoA(lcid, LOCALE_SSHORTDATE, nullptr, 0), 9);
  EXPECT_EQ(GetLocaleInfoA(lcid, LOCALE_SSHORTDATE, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Locale items are read-only here, so setting one fails.
  EXPECT_FALSE(SetLocaleInfoA(lcid, LOCALE_SDECIMAL, ","));
}

TEST(Language, IdentifierAndNameFromTheLocaleEnvironment) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv messages("LC_MESSAGES", nullptr);
  ScopedEnv lang("LANG", "ru_RU.UTF-8");
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0419);
  char name[256];
  // The length without the zero comes back: 7 for "Russian"; a buffer of 8 holds "English" and its
  // zero exactly.
  EXPECT_EQ(VerLanguageNameA(0x0419, name, 255), 7u);
  EXPECT_STREQ(name, "Russian");
  EXPECT_EQ(VerLanguageNameA(0x0409, name, 8), 7u);  // cut to the buffer
  EXPECT_STREQ(name, "English");
  // The territory chooses the sublanguage: de_AT gives 0x0C07, while de_LU below falls back to
  // 0x0407.
  setenv("LANG", "de_AT.UTF-8", 1);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0C07);
  setenv("LANG", "de_LU.UTF-8", 1);  // an unlisted territory: the language's default
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0407);
}

}  // namespace

// The registry calls on real hive files in a private directory.
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Hive.h"

#include "platform/registry_test_dir.h"

namespace {

// Path used by several tests below HKEY_LOCAL_MACHINE; creating it also creates each missing
// parent.
const char* const kAppKey = "Software\\Orlanvey\\Korvantis\\Application";

// A key handle closed at the end of the test.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    // A failed open leaves h null, so there is nothing to close.
    if (h) RegCloseKey(h);
  }
};

LONG SetString(HKEY key, const char* name, const std::string& text, DWORD type = REG_SZ) {
  // The size includes the terminating zero that REG_SZ data carries, so "abcdef" is sent as 7
  // bytes.
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

LONG Create(HKEY root, const char* path, Key& key, DWORD* disposition = nullptr) {
  // Opens with full access; disposition may be null when a test does not check it.
  return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         &key.h, disposition);
}

class RegistryTest : public ::testing::Test {
 protected:
  // Each test works on hive files in the directory this member provides; Read, Write, Hive, Exists
  // and Entries look at that directory.
  RegistryTestDir dir_;
};

TEST_F(RegistryTest, ValuesRoundTripThroughTheUtf8FileInTheAnsiCodePage) {
  Key key;
  DWORD disposition = 0;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kAppKey, key, &disposition), ERROR_SUCCESS);
  // The first create of the path reports a new key.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // "Компания" in Windows-1251.
  const std::string company = "C:\\Data\\\xCA\xEE\xEC\xEF\xE0\xED\xE8\xFF";
  ASSERT_EQ(SetString(key.h, "Data Path", company), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.h, "Expand", "%TEMP%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
  const DWORD number = 0xDEADBEEF;
  ASSERT_EQ(RegSetValueExA(key.h, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  const BYTE blob[] = {0, 0xFF, 0x10};
  ASSERT_EQ(RegSetValueExA(key.h, nullptr, 0, REG_BINARY, blob, 3), ERROR_SUCCESS);

  // The file after these four sets: the code-page text is stored as UTF-8, REG_EXPAND_SZ as hex(2)
  // bytes and the null value name as "@". Values stay in the order they were set, and each parent
  // key has its own line.
  EXPECT_EQ(
      dir_.Read(),
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\Software]\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey]\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis]\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Application]\n"
      "\"Data Path\"=\"C:\\\\Data\\\\\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xBF\xD0\xB0\xD0\xBD\xD0\xB8\xD1"
      "\x8F\"\n"
      "\"Expand\"=hex(2):25,54,45,4d,50,25,5c,78,00\n"
      "\"Count\"=dword:deadbeef\n"
      "@=hex:00,ff,10\n\n");

  // A second handle from a fresh open sees the same, names in any letter case.
  Key read;
  // Another letter case and a trailing backslash still open the same key.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\orlanvey\\Korvantis\\Application\\", 0,
                          KEY_READ, &read.h),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // A null data pointer asks only for the type and the size; the size includes the terminator.
  ASSERT_EQ(RegQueryValueExA(read.h, "data path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, company.size() + 1);
  std::string data(size, 'x');
  ASSERT_EQ(RegQueryValueExA(read.h, "data path", nullptr, &type,
                             reinterpret_cast<LPBYTE>(data.data()), &size),
            ERROR_SUCCESS);
  // The text comes back in the code page, with its terminator, exactly as it was set.
  EXPECT_EQ(data, company + '\0');

  DWORD got = 0;
  size = sizeof got;
  ASSERT_EQ(
      RegQueryValueExA(read.h, "Count", nullptr, &type, reinterpret_cast<LPBYTE>(&got), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(got, number);
}

TEST_F(RegistryTest, QueryReportsSizeMoreDataAndMissingValues) {
  Key key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Test", key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.h, "Name", "abcdef"), ERROR_SUCCESS);
  char small[4];
  DWORD size = sizeof small;
  EXPECT_EQ(
      RegQueryValueExA(key.h, "Name", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
      ERROR_MORE_DATA);
  // A 4-byte buffer for 7 bytes of data gives ERROR_MORE_DATA, and size is set to the 7 bytes
  // needed.
  EXPECT_EQ(size, 7u);
  // A missing value is ERROR_FILE_NOT_FOUND even when only its size is asked for.
  EXPECT_EQ(RegQueryValueExA(key.h, "Other", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer is refused.
  EXPECT_EQ(
      RegQueryValueExA(key.h, "Name", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), nullptr),
      ERROR_INVALID_PARAMETER);
  // The user's hive is a file of its own.
  EXPECT_TRUE(dir_.Exists("HKEY_CURRENT_USER"));
  // Only the root that was written to gets a file.
  EXPECT_FALSE(dir_.Exists("HKEY_LOCAL_MACHINE"));
}

TEST_F(RegistryTest, OpeningAMissingKeyCreatesNothing) {
  Key key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key.h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.h, nullptr);
  // The failed open wrote nothing to the directory, not even a lock file.
  EXPECT_EQ(dir_.Entries(), 0);
}

TEST_F(RegistryTest, KeyPathsAndHandlesAreChecked) {
  Key key;
  // A leading backslash and an empty part are refused with ERROR_BAD_PATHNAME, although a trailing
  // backslash is accepted.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\Software", 0, KEY_READ, &key.h),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\\\x", 0, KEY_READ, &key.h),
            ERROR_BAD_PATHNAME);
  // A null handle and HKEY_PERFORMANCE_DATA are refused; closing a predefined root succeeds, but
  // closing null does not.
  EXPECT_EQ(RegOpenKeyExA(nullptr, "Software", 0, KEY_READ, &key.h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_PERFORMANCE_DATA, "", 0, KEY_READ, &key.h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  // The file is line-based: a name with a line break cannot be stored.
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "a\nb", key), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "a", key), ERROR_SUCCESS);
  // Value names are checked the same way: a carriage return is refused as well.
  EXPECT_EQ(SetString(key.h, "x\r", "y"), ERROR_INVALID_PARAMETER);
  Key too_long;
  // Key names are limited to 255 characters.
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, std::string(256, 'k').c_str(), too_long),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, EmptySubKeyOpensTheKeyItself) {
  Key key, self;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kAppKey, key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.h, "v", "1"), ERROR_SUCCESS);
  // An empty sub-key gives a second handle to the same key.
  ASSERT_EQ(RegOpenKeyExA(key.h, "", 0, KEY_QUERY_VALUE, &self.h), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(self.h, "v", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // Rights are those of the open: a query-only handle cannot write.
  EXPECT_EQ(SetString(self.h, "w", "2"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, EnumerationAndDeletion) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Top", key), ERROR_SUCCESS);
  // "beta\\deep" creates beta and deep below it in one call.
  for (const char* sub : {"zeta", "Alpha", "beta\\deep"}) {
    Key k;
    ASSERT_EQ(Create(key.h, sub, k), ERROR_SUCCESS);
  }
  for (const char* v : {"second", "first"}) ASSERT_EQ(SetString(key.h, v, v), ERROR_SUCCESS);

  std::vector<std::string> keys, values;
  char name[300];
  DWORD len;
  // The comma expression resets len to the buffer size before every call, because each call
  // overwrites len with the length of the name it returns.
  for (DWORD i = 0; len = sizeof name, RegEnumKeyExA(key.h, i, name, &len, nullptr, nullptr,
                                                     nullptr, nullptr) == ERROR_SUCCESS;
       ++i)
    keys.emplace_back(name, len);
  for (DWORD i = 0; len = sizeof name, RegEnumValueA(key.h, i, name, &len, nullptr, nullptr,
                                                     nullptr, nullptr) == ERROR_SUCCESS;
       ++i)
    values.emplace_back(name, len);
  // Sub-keys are listed in name order regardless of letter case, so "Alpha" comes before "beta";
  // values are listed in the order they were set.
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  EXPECT_EQ(values, (std::vector<std::string>{"second", "first"}));
  // Three bytes cannot hold "Alpha" and its terminator.
  len = 3;
  EXPECT_EQ(RegEnumKeyExA(key.h, 0, name, &len, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);

  EXPECT_EQ(RegDeleteValueA(key.h, "first"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key.h, "first"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(key.h, "beta"), ERROR_ACCESS_DENIED);  // has a sub-key
  EXPECT_EQ(RegDeleteKeyA(key.h, "zeta"), ERROR_SUCCESS);
  // RegDeleteTreeA removes beta together with its sub-key; here the path is given from the root.
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Top\\beta"), ERROR_SUCCESS);
  // Both counts start at 9, so the check proves the call wrote them: only Alpha and the value
  // "second" remain.
  DWORD subkeys = 9, count = 9;
  ASSERT_EQ(RegQueryInfoKeyA(key.h, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &count,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 1u);
  EXPECT_EQ(count, 1u);

  // A handle to a key that another writer deleted says so.
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Top"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key.h, "second", nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(SetString(key.h, "again", "x"), ERROR_KEY_DELETED);
  // Top was the only key, so the file is left with just the header.
  EXPECT_EQ(dir_.Read(), "REGEDIT4\n\n");
}

TEST_F(RegistryTest, DamagedHiveIsReportedWithFileAndLineAndNeverWritten) {
  const std::string damaged =
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Orlanvey]\n\"Data Path\"=\"C:\\Data\"\n";
  dir_.Write(damaged);
  Key key;
  // Every call on this root fails with ERROR_BADDB, reads and writes alike, even a set on the root
  // itself.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key.h), ERROR_BADDB);
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\New", key), ERROR_BADDB);
  EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, "x", "y"), ERROR_BADDB);
  // The diagnostic gives the file, the line and the reason.
  EXPECT_EQ(RegHiveDiagnosticA(HKEY_LOCAL_MACHINE),
            dir_.Hive() + ":4: only \\\\ and \\\" may follow a backslash in a quoted text");
  // The damaged file is never rewritten.
  EXPECT_EQ(dir_.Read(), damaged);
  // The other roots are files of their own and go on working.
  EXPECT_EQ(RegHiveDiagnosticA(HKEY_CURRENT_USER), "");
  EXPECT_EQ(Create(HKEY_CURRENT_USER, "Software", key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ReadOnlyHiveReadsForAnyReaderAndRefusesWrites) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kAppKey, key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.h, "Data Path", "D:\\Shop"), ERROR_SUCCESS);
  const std::string before = dir_.Read();
  ::chmod(dir_.Hive().c_str(), 0444);

  // Codes: 1 read failed, 2 a write open succeeded, 3 a write succeeded.
  int rc = RunUnprivileged([] {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return 1;
    char buf[64];
    DWORD size = sizeof buf;
    if (RegQueryValueExA(k, "Data Path", nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &size) !=
            ERROR_SUCCESS ||
        std::string(buf) != "D:\\Shop")
      return 1;
    // A handle opened for reading cannot write, even to a value that exists.
    if (SetString(k, "Data Path", "x") != ERROR_ACCESS_DENIED) return 3;
    RegCloseKey(k);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_WRITE, &k) != ERROR_ACCESS_DENIED)
      return 2;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_ALL_ACCESS, &k) != ERROR_ACCESS_DENIED)
      return 2;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &k,
                        nullptr) != ERROR_ACCESS_DENIED)
      return 3;
    // Deleting a value that does not exist gives ERROR_FILE_NOT_FOUND here, not
    // ERROR_ACCESS_DENIED.
    if (RegDeleteValueA(HKEY_LOCAL_MACHINE, "none") != ERROR_FILE_NOT_FOUND) return 3;
    return 0;
  });
  EXPECT_EQ(rc, 0);
  // No refused write changed the file.
  EXPECT_EQ(dir_.Read(), before);
}

TEST_F(RegistryTest, UnreadableHiveIsAccessDeniedWithItsReasonNotEmpty) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, kAppKey, key), ERROR_SUCCESS);
  const std::string before = dir_.Read();
  ::chmod(dir_.Hive().c_str(), 0000);
  // The reason is the hive path, then ": Permission denied".
  const std::string why = dir_.Hive() + ": Permission denied";
  // As another user when root, whom permissions do not stop. Codes: 1 the open was not
  // denied, 2 the reason was not given, 3 a write was not denied.
  EXPECT_EQ(
      RunUnprivileged([&] {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &k) != ERROR_ACCESS_DENIED)
          return 1;
        if (RegHiveDiagnosticA(HKEY_LOCAL_MACHINE) != why) return 2;
        if (RegSetKeyValueA(HKEY_LOCAL_MACHINE, "Software\\New", "v", REG_SZ, "x", 2) !=
            ERROR_ACCESS_DENIED)
          return 3;
        return 0;
      }),
      0);
  ::chmod(dir_.Hive().c_str(), 0644);
  EXPECT_EQ(dir_.Read(), before);
}

TEST_F(RegistryTest, WhatIsNoRegularHiveFileIsReportedPromptlyAndLeftAlone) {
  // Each case gives a name, a way to make something that is no regular file at the hive path and
  // the reason the diagnostic must give.
  for (const NotAHive& c : ThingsThatAreNoHive()) {
    SCOPED_TRACE(c.what);
    const std::string hive = dir_.Hive();
    ASSERT_TRUE(c.make(hive));
    struct stat before;
    ASSERT_EQ(::lstat(hive.c_str(), &before), 0);
    // Proven not to hang in a child before the calls are made here.
    ASSERT_EQ(RunWithin(20,
                        [] {
                          HKEY k = nullptr;
                          RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &k);
                          RegSetKeyValueA(HKEY_LOCAL_MACHINE, "Software", "v", REG_SZ, "x", 2);
                          return 0;
                        }),
              0);
    Key key;
    // Reads and writes alike fail with ERROR_CANTREAD, and the diagnostic gives the path and the
    // case's reason.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key.h), ERROR_CANTREAD);
    EXPECT_EQ(RegHiveDiagnosticA(HKEY_LOCAL_MACHINE), hive + ": " + c.reason);
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "Software", key), ERROR_CANTREAD);
    EXPECT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, "Software", "v", REG_SZ, "x", 2), ERROR_CANTREAD);
    struct stat after;
    ASSERT_EQ(::lstat(hive.c_str(), &after), 0);
    // lstat does not follow a link, so the same mode, size and inode show that the thing itself
    // was neither replaced nor changed.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Cleared so that the next case can make its own thing at the same path.
    std::filesystem::remove_all(hive);
  }
}

// "k\\k\\..." with depth names.
std::string DeepPath(size_t depth) {
  std::string path = "k";
  // DeepPath(3) gives "k\k\k".
  for (size_t i = 1; i < depth; ++i) path += "\\k";
  return path;
}

TEST_F(RegistryTest, KeysAndNamesWithinTheLimitsAreMadeAndBeyondThemRefused) {
  Key software;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software", software), ERROR_SUCCESS);
  ASSERT_EQ(SetString(software.h, "kept", "yes"), ERROR_SUCCESS);
  const std::string good = dir_.Read();
  struct Case {
    const char* what;
    std::string sub_key;
    std::string value;
    bool made;
  } cases[] = {
      {"512 levels", DeepPath(512), "v", true},
      {"513 levels", DeepPath(513), "v", false},
      {"key name of 255 characters", std::string(255, 'n'), "v", true},
      {"key name of 255 Cyrillic characters", std::string(255, '\xC6'), "v", true},
      {"key name of 256 characters", std::string(256, 'n'), "v", false},
      {"value name of 16,383 characters", "k", std::string(16383, 'v'), true},
      {"value name of 16,384 characters", "k", std::string(16384, 'v'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // RegSetKeyValueA creates each missing key on the path before it sets the value.
    const LONG set =
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, c.sub_key.c_str(), c.value.c_str(), REG_SZ, "x", 2);
    if (!c.made) {
      EXPECT_EQ(set, ERROR_INVALID_PARAMETER);
      // In the key cases a plain create of the same path is refused as well; the value-name cases
      // use the valid sub-key "k", so this check is skipped for them.
      if (c.value == "v") {
        Key key;
        EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, c.sub_key.c_str(), key), ERROR_INVALID_PARAMETER);
      }
      // A refused call leaves the file exactly as it was.
      EXPECT_EQ(dir_.Read(), good);
      continue;
    }
    ASSERT_EQ(set, ERROR_SUCCESS);
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.sub_key.c_str(), 0, KEY_READ, &key.h),
              ERROR_SUCCESS);
    char data[4] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key.h, c.value.c_str(), nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(data), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(data, "x");
    // Deleting the first part of the path removes everything this case made, so the file returns
    // to its earlier text.
    ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, c.sub_key.substr(0, c.sub_key.find('\\')).c_str()),
              ERROR_SUCCESS);
    EXPECT_EQ(dir_.Read(), good);
  }
  // Depth counts from the root, not from the handle.
  Key deep;
  // The key is 511 levels below the root; through its handle, "a" makes 512 levels, which is
  // allowed, and "a\b" makes 513, which is refused.
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, DeepPath(511).c_str(), deep), ERROR_SUCCESS);
  Key below, too_deep;
  EXPECT_EQ(Create(deep.h, "a", below), ERROR_SUCCESS);
  EXPECT_EQ(Create(deep.h, "a\\b", too_deep), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, SettingAValueOfNewKeysWritesBothOrNeither) {
  ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, "Software\\Shop", "Name", REG_SZ, "x", 2),
            ERROR_SUCCESS);
  const std::string good = dir_.Read();
  // Both keys and the value were written in one set.
  EXPECT_EQ(good,
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Shop]\n\"Name\"=\"x\"\n\n");
  // A value that would take the file past its limit: neither key nor value.
  const std::string big(hive::kMaxHiveBytes, 'a');
  // Data this large cannot fit within the hive's limit, so the call fails with
  // ERROR_NOT_ENOUGH_QUOTA, and Software\New is not left behind either.
  EXPECT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, "Software\\New", "Big", REG_SZ, big.c_str(),
                            static_cast<DWORD>(big.size() + 1)),
            ERROR_NOT_ENOUGH_QUOTA);
  EXPECT_EQ(dir_.Read(), good);
  // Without the right to make sub-keys, an existing one may still get the value.
  Key set_only;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_SET_VALUE, &set_only.h),
            ERROR_SUCCESS);
  // A handle with only KEY_SET_VALUE cannot create the missing "New".
  EXPECT_EQ(RegSetKeyValueA(set_only.h, "New", "v", REG_SZ, "x", 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(dir_.Read(), good);
  // "shop" finds the existing "Shop", so the value is set without creating a key.
  EXPECT_EQ(RegSetKeyValueA(set_only.h, "shop", "Name", REG_SZ, "y", 2), ERROR_SUCCESS);
  EXPECT_NE(dir_.Read().find("\"Name\"=\"y\""), std::string::npos);
  // Only the hive and its lock file: no temporary file left behind.
  EXPECT_EQ(dir_.Entries(), 2);
}

TEST_F(RegistryTest, HiveWithAKeyTooDeepIsDamagedAndNeverWritten) {
  for (size_t depth : {20000, 300000}) {
    SCOPED_TRACE(depth);
    const std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"kept\"=\"yes\"\n\n[" +
                             std::string("HKEY_LOCAL_MACHINE\\") + DeepPath(depth) + "]\n";
    dir_.Write(text);
    Key key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key.h), ERROR_BADDB);
    EXPECT_EQ(RegHiveDiagnosticA(HKEY_LOCAL_MACHINE),
              dir_.Hive() + ":6: key deeper than 512 levels");
    EXPECT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, "Software", "v", REG_SZ, "x", 2), ERROR_BADDB);
    EXPECT_EQ(dir_.Read(), text);
  }
}

TEST_F(RegistryTest, TwoWritingProcessesLoseNothing) {
  constexpr int kPerWriter = 40;
  auto writer = [](char tag) {
    return [tag] {
      // Each turn opens the key, writes one value of its own and closes the handle, so the two
      // writers keep alternating on the same file.
      for (int i = 0; i < kPerWriter; ++i) {
        HKEY k = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr) != ERROR_SUCCESS)
          return 1;
        std::string name = std::string(1, tag) + std::to_string(i);
        LONG rc = SetString(k, name.c_str(), name);
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS) return 1;
      }
      return 0;
    };
  };
  // The children write as another user: let them.
  ::chmod(dir_.Dir().c_str(), 0777);
  pid_t a = SpawnUnprivileged(writer('a'));
  pid_t b = SpawnUnprivileged(writer('b'));
  ASSERT_EQ(WaitChild(a), 0);
  ASSERT_EQ(WaitChild(b), 0);
  ::chmod(dir_.Dir().c_str(), 0755);

  Key key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_READ, &key.h),
            ERROR_SUCCESS);
  DWORD count = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key.h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // All 80 values are present, so neither writer overwrote the other's values.
  EXPECT_EQ(count, 2u * kPerWriter);
  // Only the hive and its lock file: no temporary file left behind.
  EXPECT_EQ(dir_.Entries(), 2);
}

TEST(RegistryLocation, HivesLiveInTheMachineAndUserDirectories) {
  const char* old_reg = std::getenv("KORVANTIS_REGISTRY");
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  // The environment is shared by the whole process, so both variables are saved here and restored
  // at the end.
  std::string saved_reg = old_reg ? old_reg : "", saved_xdg = old_xdg ? old_xdg : "";
  ::unsetenv("KORVANTIS_REGISTRY");
  ::setenv("XDG_CONFIG_HOME", "/home/cashier/.config", 1);
  // With the registry variable unset, the machine roots live in a fixed system directory and the
  // user root lives below XDG_CONFIG_HOME.
  EXPECT_EQ(RegHiveFileA(HKEY_LOCAL_MACHINE), "/etc/korvantis/registry/HKEY_LOCAL_MACHINE.reg");
  EXPECT_EQ(RegHiveFileA(HKEY_CLASSES_ROOT), "/etc/korvantis/registry/HKEY_CLASSES_ROOT.reg");
  EXPECT_EQ(RegHiveFileA(HKEY_CURRENT_USER),
            "/home/cashier/.config/korvantis/registry/HKEY_CURRENT_USER.reg");
  ::setenv("KORVANTIS_REGISTRY", "/srv/reg", 1);
  // Once the variable is set, it also moves the user's hive.
  EXPECT_EQ(RegHiveFileA(HKEY_CURRENT_USER), "/srv/reg/HKEY_CURRENT_USER.reg");
  if (old_reg)
    ::setenv("KORVANTIS_REGISTRY", saved_reg.c_str(), 1);
  else
    ::unsetenv("KORVANTIS_REGISTRY");
  if (old_xdg)
    ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryTest, NewHivesAreReadableByAllButTheUsersOwnIsPrivate) {
  Key a, b;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "x", a), ERROR_SUCCESS);
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "x", b), ERROR_SUCCESS);
  struct stat st;
  ASSERT_EQ(::stat(dir_.Hive().c_str(), &st), 0);
  // A new machine hive can be read by everyone (0644), while the user's hive can be read only by
  // its owner (0600).
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat(dir_.Hive("HKEY_CURRENT_USER").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A later write keeps the mode an administrator chose.
  ::chmod(dir_.Hive().c_str(), 0640);
  ASSERT_EQ(SetString(a.h, "v", "1"), ERROR_SUCCESS);
  ASSERT_EQ(::stat(dir_.Hive().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace

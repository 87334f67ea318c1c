/*
 * Checks that autostart entries are written as desktop files into the machine or user autostart
 * folders. Those folders come from XDG_CONFIG_DIRS and XDG_CONFIG_HOME, which each test points
 * into its own temporary folder. A TabfAutoRun created without an owner takes a program path, a
 * kind and an on/off switch. While the switch is on, each setter writes, moves or deletes the
 * entry at once, so the tests call setters and then look at the files. Table tests check the
 * helpers that name the registry list and value for a kind, and that pick the basic or extended
 * tray record from a version.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/abfAutoRun.h"
#include "tests/support/Harness.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestApp.h"

namespace fs = std::filesystem;

namespace {

// Returns the whole file as text; a file that cannot be opened yields an empty string, because
// nothing is read from its buffer.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The machine and user lists of autostart entries in folders of the test's own.
class AutoRun : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the temporary folder exists before the variables
  // point into it and before the two list paths are taken from it.
  TempDir dirs_;
  ScopedEnv machine_{"XDG_CONFIG_DIRS", (dirs_.Path() + "/machine").c_str()};
  ScopedEnv user_{"XDG_CONFIG_HOME", (dirs_.Path() + "/user").c_str()};
  fs::path machine_list_ = dirs_.Path() + "/machine/autostart";
  fs::path user_list_ = dirs_.Path() + "/user/autostart";
  // Declared last, so the component is created only after both environment variables are set; it
  // is also destroyed first, before they are restored.
  std::unique_ptr<TabfAutoRun> run_ = std::make_unique<TabfAutoRun>(nullptr);
};

TEST_F(AutoRun, WritesAnEntryNamedAfterTheProgramFileHoldingItsPath) {
  run_->SetFileName("/opt/korvantis/bin/KorvantisServerService");
  run_->SetAutoRun(true);
  // The entry is named after the last path component plus .desktop; Exec holds the full path on a
  // line of its own, as the newline-framed search requires.
  fs::path entry = machine_list_ / "KorvantisServerService.desktop";
  ASSERT_TRUE(fs::exists(entry));
  std::string text = Read(entry);
  EXPECT_NE(text.find("\nExec=/opt/korvantis/bin/KorvantisServerService\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("X-Korvantis-Run-Type=REG_SZ"), std::string::npos) << text;

  // Writing again on every start leaves one entry.
  run_->UpdateAutoRun();
  EXPECT_EQ(std::distance(fs::directory_iterator(machine_list_), fs::directory_iterator()), 1);
}

TEST_F(AutoRun, APercentSignMakesExpandableText) {
  // Backslashes count as separators here as well: the entry is named pos.exe, not after the whole
  // string.
  run_->SetFileName("%HOME%\\bin\\pos.exe");
  run_->SetAutoRun(true);
  std::string text = Read(machine_list_ / "pos.exe.desktop");
  EXPECT_NE(text.find("X-Korvantis-Run-Type=REG_EXPAND_SZ"), std::string::npos) << text;
}

TEST_F(AutoRun, SwitchingKindMovesTheEntryAndSwitchingOffDeletesIt) {
  run_->SetFileName("/usr/bin/pos");
  run_->SetAutoRun(true);
  ASSERT_TRUE(fs::exists(machine_list_ / "pos.desktop"));
  // With the switch on, changing the kind or the file name deletes the old entry and writes the
  // new one in the same call.
  run_->SetKind(aekUserRun);
  EXPECT_FALSE(fs::exists(machine_list_ / "pos.desktop"));
  EXPECT_TRUE(fs::exists(user_list_ / "pos.desktop"));
  run_->SetFileName("/usr/bin/till");
  EXPECT_FALSE(fs::exists(user_list_ / "pos.desktop"));
  EXPECT_TRUE(fs::exists(user_list_ / "till.desktop"));
  // Switching off deletes only the entry file; the folder created for it stays.
  run_->SetAutoRun(false);
  EXPECT_FALSE(fs::exists(user_list_ / "till.desktop"));
  EXPECT_TRUE(fs::exists(user_list_)) << "the list itself stays";
}

TEST_F(AutoRun, ServiceListsWriteNothingOnThisPlatform) {
  run_->SetKind(aekServiceRun);
  run_->SetFileName("/usr/bin/pos");
  run_->SetAutoRun(true);
  // The service kinds have no folder on this platform, so nothing is written to either list and
  // registering the run-once service list returns false.
  EXPECT_FALSE(RegisterAutoExec(aekServiceRunOnce, "/usr/bin/pos"));
  EXPECT_FALSE(fs::exists(machine_list_ / "pos.desktop"));
  EXPECT_FALSE(fs::exists(user_list_ / "pos.desktop"));
}

TEST(AutoExecKey, NamesEachListAndItsRoot) {
  struct Case {
    TabfAutoExecKind kind;
    HKEY root;
    const char* list;
  } cases[] = {
      {aekMachineRun, HKEY_LOCAL_MACHINE, "Run"},
      {aekMachineRunOnce, HKEY_LOCAL_MACHINE, "RunOnce"},
      {aekUserRun, HKEY_CURRENT_USER, "Run"},
      {aekUserRunOnce, HKEY_CURRENT_USER, "RunOnce"},
      {aekServiceRun, HKEY_LOCAL_MACHINE, "RunServices"},
      {aekServiceRunOnce, HKEY_LOCAL_MACHINE, "RunServicesOnce"},
  };
  // All kinds share one path prefix; only the root and the last component differ, for example
  // aekUserRunOnce gives the current-user root and RunOnce.
  for (const Case& c : cases) {
    auto [root, key] = GetAutoExecKey(c.kind);
    EXPECT_EQ(root, c.root);
    EXPECT_EQ(key, std::string("Software\\Microsoft\\Windows\\CurrentVersion\\") + c.list);
  }
  // The value name is the text after the last backslash or drive colon; a bare name is kept whole.
  EXPECT_EQ(AutoExecValueName("C:\\Program Files\\Pos\\pos.exe"), "pos.exe");
  EXPECT_EQ(AutoExecValueName("C:pos.exe"), "pos.exe");
  EXPECT_EQ(AutoExecValueName("pos"), "pos");
}

TEST(TrayRecord, OlderSystemsTakeTheBasicRecord) {
  struct Case {
    DWORD platform, major, minor;
    bool extended;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 3, 51, false},      {VER_PLATFORM_WIN32_NT, 4, 0, false},
      {VER_PLATFORM_WIN32_NT, 5, 0, true},        {VER_PLATFORM_WIN32_NT, 6, 8, true},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false},  {VER_PLATFORM_WIN32_WINDOWS, 4, 10, false},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, false}, {VER_PLATFORM_WIN32_WINDOWS, 4, 3, true},
      {VER_PLATFORM_WIN32s, 3, 0, true},
  };
  // Only the version fields are set. In this table NT 5.0 and 6.8 take the extended record while
  // 3.51 and 4.0 do not; on the other platform 4.0, 4.10 and 4.90 take the basic one and 4.3 takes
  // the extended one.
  for (const Case& c : cases) {
    OSVERSIONINFOA v{};
    v.dwPlatformId = c.platform;
    v.dwMajorVersion = c.major;
    v.dwMinorVersion = c.minor;
    EXPECT_EQ(PlatformFromVersion(v).ExtendedTray, c.extended)
        << c.platform << " " << c.major << "." << c.minor;
  }
  // The running process itself is reported as NT with the extended record.
  EXPECT_TRUE(abfPlatform().IsNT);
  EXPECT_TRUE(abfPlatform().ExtendedTray);
}

}  // namespace

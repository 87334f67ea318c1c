// The settings store on real hive and INI files.
#include "host/LMDIniCtrl.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <filesystem>
#include <fstream>

#include "framework/Forms.h"
#include "host/LMDConsts.h"
#include "platform/registry_test_dir.h"

namespace {

// The default every main-window read falls back to; the cases without a usable value expect it
// back unchanged.
const std::string kDefault = "C:\\Program Files\\Korvantis\\Data\\New Company";

// The store with its internal steps in reach.
class Store : public TLMDIniCtrl {
 public:
  using TLMDIniCtrl::IniFileName;
  using TLMDIniCtrl::RegistryKeyPath;
  using TLMDIniCtrl::SectionName;
  using TLMDIniCtrl::TLMDIniCtrl;
};

// LMDIniCtrl1 as the main window's description configures it.
Store* MainWindowStore(TComponent* owner) {
  // The setters below give the main window's configuration. With the registry target, reads go to
  // the hive under the local-machine root, and the INI settings matter only once a test switches
  // the target.
  auto* s = TComponent::Create<Store>(owner);
  s->SetName("LMDIniCtrl1");
  // Stored as given. A later test shows it resolving to the program directory plus the bare
  // ".INI".
  s->SetIniFile(".INI");
  s->SetIniPrefix(ppProgram);
  s->SetRegPath("\\Software\\Orlanvey\\Korvantis");
  s->SetRegRoot(rpLocalMachine);
  s->SetTarget(itRegistry);
  return s;
}

// The main window's read.
std::string ReadDataPath(TLMDIniCtrl* s) {
  // Reads the "Application" sub-key below the configured path, so the hive value must sit under
  // that key.
  return s->ReadSetting("Application", "Data Path", kDefault);
}

// Builds REGEDIT4 text holding only the Application key of the configured path. Values are
// inserted raw, so each caller writes REGEDIT4 value syntax, and the final newline ends the last
// value line.
std::string AppKeyHive(const std::string& values) {
  return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Application]\n" + values +
         "\n";
}

// Returns the message of any Exception f raises, or "(no exception)", so a missing throw fails the
// comparison with a readable value instead of ending the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

// The message of the ERegistryException that f raises.
std::string RegistryErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ERegistryException& e) {
    return e.Message();
  } catch (const Exception& e) {
    return "(another exception) " + e.Message();
  }
  return "(no exception)";
}

// Each test gets a fresh RegistryTestDir, whose Write, Read and Entries act on the hive file the
// registry reads, and a parent-less owner for the stores it creates.
class IniCtrlTest : public ::testing::Test {
 protected:
  RegistryTestDir dir_;
  TComponent owner_{nullptr};
};

// One main-window case: the name traced on failure, the hive text written before the read, and the
// value ReadDataPath must return.
struct MainRead {
  const char* name;
  std::string hive;  // empty: no hive file
  std::string expected;
};

TEST_F(IniCtrlTest, MainWindowReadsTheDataPathAndWritesNothing) {
  // Among the cases: REG_SZ data ends at the first zero byte (44,3a,00,78 gives "D:"), hex(2) data
  // comes back without its %...% reference expanded, and value names match whatever their case.
  const MainRead cases[] = {
      {"no hive file", "", kDefault},
      {"key absent", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Orlanvey]\n\"x\"=\"y\"\n",
       kDefault},
      {"value absent", AppKeyHive("\"Other\"=\"x\""), kDefault},
      {"present", AppKeyHive("\"Data Path\"=\"D:\\\\Shop\\\\Data\""), "D:\\Shop\\Data"},
      {"name in other case", AppKeyHive("\"DATA PATH\"=\"D:\\\\x\""), "D:\\x"},
      {"empty REG_SZ", AppKeyHive("\"Data Path\"=\"\""), ""},
      {"REG_SZ of zero bytes", AppKeyHive("\"Data Path\"=hex(1):"), ""},
      {"cut at the first zero", AppKeyHive("\"Data Path\"=hex(1):44,3a,00,78,00"), "D:"},
      {"expandable, unexpanded", AppKeyHive("\"Data Path\"=hex(2):25,50,52,4f,47,25,5c,44,00"),
       "%PROG%\\D"},
      // "Д:\Магазин" written in UTF-8 comes back in Windows-1251.
      {"Cyrillic",
       AppKeyHive("\"Data Path\"=\"\xD0\x94:\\\\\xD0\x9C\xD0\xB0\xD0\xB3\xD0\xB0\xD0\xB7"
                  "\xD0\xB8\xD0\xBD\""),
       "\xC4:\\\xCC\xE0\xE3\xE0\xE7\xE8\xED"},
      // The configured key cannot be opened: the section is looked up below the root.
      {"section below the root",
       "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Application]\n\"Data Path\"=\"E:\\\\Root\"\n", "E:\\Root"},
  };
  for (const MainRead& c : cases) {
    SCOPED_TRACE(c.name);
    // Wiping and recreating the directory gives every case an empty one; the "no hive file" case
    // relies on this.
    std::filesystem::remove_all(dir_.Dir());
    std::filesystem::create_directory(dir_.Dir());
    if (!c.hive.empty()) dir_.Write(c.hive);
    // Counted before the store exists, so that anything its creation or its read adds changes the
    // count.
    const int entries = dir_.Entries();
    Store* store = MainWindowStore(&owner_);
    EXPECT_EQ(ReadDataPath(store), c.expected);
    // Nothing created or written: no new file, not even a lock file.
    EXPECT_EQ(dir_.Entries(), entries);
    // The byte-for-byte comparison also catches a rewrite that keeps the same entries.
    if (!c.hive.empty()) {
      EXPECT_EQ(dir_.Read(), c.hive);
    }
    // Freed in each iteration, so every case starts with one new store.
    store->Free();
  }
}

// A DWORD and a two-byte REG_BINARY are both rejected for a string read. The expected message is
// an English text followed by a second text after the slash, with the value name in doubled single
// quotes.
TEST_F(IniCtrlTest, DataOfAnotherTypeRaisesTheInvalidTypeText) {
  // The same store is reused across every rewrite of the hive, so each read must go back to the
  // file instead of keeping an earlier result.
  Store* store = MainWindowStore(&owner_);
  for (const char* value : {"\"Data Path\"=dword:00000001", "\"Data Path\"=hex:01,02"}) {
    dir_.Write(AppKeyHive(value));
    EXPECT_EQ(ErrorOf([&] { ReadDataPath(store); }),
              "Invalid data type for / "
              "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xF2\xE8\xEF \xE4\xE0\xED\xED\xFB\xF5 \xE4\xEB\xFF"
              " ''Data Path''")
        << value;
  }
  // A binary value without data is an empty text: the type is only looked at with data.
  dir_.Write(AppKeyHive("\"Data Path\"=hex:"));
  EXPECT_EQ(ReadDataPath(store), "");
  // The failed read left the store usable and nothing open.
  dir_.Write(AppKeyHive("\"Data Path\"=\"ok\""));
  EXPECT_EQ(ReadDataPath(store), "ok");
}

TEST_F(IniCtrlTest, ReadOnlyHiveReadsNormallyForAUserWithoutWriteAccess) {
  dir_.Write(AppKeyHive("\"Data Path\"=\"D:\\\\Shop\""));
  ::chmod(dir_.Hive().c_str(), 0444);
  ::chmod(dir_.Dir().c_str(), 0555);
  // The child first checks that opening Software for writing is denied and returns 2 if it is not.
  // It then returns 0 only if the read still gives the stored path.
  const int rc = RunUnprivileged([] {
    TComponent owner(nullptr);
    // Make sure the child really cannot write here.
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_WRITE, &k) != ERROR_ACCESS_DENIED)
      return 2;
    return ReadDataPath(MainWindowStore(&owner)) == "D:\\Shop" ? 0 : 1;
  });
  // 0 means the read worked, 1 a wrong value, and 2 that the setup did not take away write access.
  EXPECT_EQ(rc, 0);
}

// "Damaged registry file / Повреждён файл реестра " in Windows-1251.
const std::string kDamaged =
    "Damaged registry file / "
    "\xCF\xEE\xE2\xF0\xE5\xE6\xE4\xB8\xED \xF4\xE0\xE9\xEB \xF0\xE5\xE5\xF1\xF2\xF0\xE0 ";

TEST_F(IniCtrlTest, DamagedHiveIsReportedNotReadAsMissing) {
  const std::string damaged = AppKeyHive("\"Data Path\"=D:\\Shop");
  dir_.Write(damaged);
  Store* store = MainWindowStore(&owner_);
  EXPECT_EQ(ErrorOf([&] { ReadDataPath(store); }),
            kDamaged + dir_.Hive() + ":4: unknown kind of value data");
  // The failed read must leave the damaged file as it was.
  EXPECT_EQ(dir_.Read(), damaged);
}

TEST_F(IniCtrlTest, KeyTooDeepIsReportedAsDamage) {
  std::string deep = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE";
  for (int i = 0; i < 300000; ++i) deep += "\\k";
  deep += "]\n";
  dir_.Write(deep);
  Store* store = MainWindowStore(&owner_);
  EXPECT_EQ(RegistryErrorOf([&] { ReadDataPath(store); }),
            kDamaged + dir_.Hive() + ":3: key deeper than 512 levels");
}

// "Unreadable registry file / Не удаётся прочитать файл реестра " in Windows-1251.
const std::string kUnreadable =
    "Unreadable registry file / "
    "\xCD\xE5 \xF3\xE4\xE0\xB8\xF2\xF1\xFF \xEF\xF0\xEE\xF7\xE8\xF2\xE0\xF2\xFC \xF4\xE0\xE9\xEB "
    "\xF0\xE5\xE5\xF1\xF2\xF0\xE0 ";

TEST_F(IniCtrlTest, HiveThatCannotBeReadIsReportedNotReadAsMissing) {
  const std::string hive = dir_.Hive();
  // Each entry makes the hive path unusable in some way and carries the reason text expected after
  // the path. The entry is removed with remove_all before the next one is made.
  for (const NotAHive& c : ThingsThatAreNoHive()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make(hive));
    // Proven not to hang in a child before the read is made here.
    ASSERT_EQ(RunWithin(20,
                        [] {
                          // The child swallows any Exception and returns 0, so the assertion
                          // stands for the child finishing, not for what it read.
                          TComponent owner(nullptr);
                          try {
                            ReadDataPath(MainWindowStore(&owner));
                          } catch (const Exception&) {
                          }
                          return 0;
                        }),
              0);
    // Read in this process only after the child has finished, so a hang cannot stop the whole run.
    Store* store = MainWindowStore(&owner_);
    EXPECT_EQ(RegistryErrorOf([&] { ReadDataPath(store); }), kUnreadable + hive + ": " + c.reason);
    store->Free();
    std::filesystem::remove_all(hive);
  }

  // As another user when root, whom permissions do not stop.
  dir_.Write(AppKeyHive("\"Data Path\"=\"D:\\\\Shop\""));
  ::chmod(hive.c_str(), 0000);
  // The reason is the system's text for EACCES, placed after the path and a colon.
  const std::string expected = kUnreadable + hive + ": Permission denied";
  EXPECT_EQ(
      RunUnprivileged([&] {
        TComponent owner(nullptr);
        return RegistryErrorOf([&] { ReadDataPath(MainWindowStore(&owner)); }) == expected ? 0 : 1;
      }),
      0);
  ::chmod(hive.c_str(), 0644);
}

// The key itself and a sub-key literally named #ROOT both hold Data Path, so the result shows
// which of the two a "#ROOT" section reaches.
TEST_F(IniCtrlTest, RootSectionAddressesTheKeyOnTheRegistryOnly) {
  dir_.Write(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis]\n\"Data Path\"=\"key\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\#ROOT]\n\"Data Path\"=\"sub\"\n");
  Store* store = MainWindowStore(&owner_);
  EXPECT_EQ(store->ReadSetting("#ROOT", "Data Path", "d"), "key");
  // Only the exact spelling means the key itself; any other is a sub-key name.
  EXPECT_EQ(store->ReadSetting("#root", "Data Path", "d"), "sub");

  // With ppFixed, IniFile is used as the full path, so this file in the test directory is the one
  // read. Here "#ROOT" is an ordinary section name.
  const std::string ini = dir_.Dir() + "/shop.ini";
  std::ofstream(ini) << "[#ROOT]\nData Path=ini section\n";
  store->SetTarget(itIniFile);
  store->SetIniPrefix(ppFixed);
  store->SetIniFile(ini);
  EXPECT_EQ(store->ReadSetting("#ROOT", "Data Path", "d"), "ini section");
}

// A blank or all-space section reads Common until a named section has been read. After
// "Application", a blank section reuses that name.
TEST_F(IniCtrlTest, BlankSectionReadsCommonFirstThenTheLastSection) {
  dir_.Write(
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Common]\n\"v\"=\"common\"\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Application]\n\"v\"=\"app\"\n");
  Store* store = MainWindowStore(&owner_);
  EXPECT_EQ(store->ReadSetting("", "v", "d"), "common");
  EXPECT_EQ(store->ReadSetting("   ", "v", "d"), "common");
  EXPECT_EQ(store->ReadSetting("Application", "v", "d"), "app");
  EXPECT_EQ(store->ReadSetting("", "v", "d"), "app");
  // "#ROOT" leaves a blank last section behind: "Common" again.
  store->ReadSetting("#ROOT", "v", "d");
  EXPECT_EQ(store->ReadSetting(" ", "v", "d"), "common");
}

// The same hive is read twice. The INI target falls back to kDefault, while itAuto reads the
// registry, and Target must report itAuto back rather than what it resolved to.
TEST_F(IniCtrlTest, AutoTargetReadsTheRegistry) {
  dir_.Write(AppKeyHive("\"Data Path\"=\"registry\""));
  Store* store = MainWindowStore(&owner_);
  store->SetTarget(itIniFile);
  EXPECT_EQ(ReadDataPath(store), kDefault);  // no INI file beside the program
  store->SetTarget(itAuto);
  EXPECT_EQ(store->Target(), itAuto);
  EXPECT_EQ(ReadDataPath(store), "registry");
}

// 0x82 resolves like the local-machine member, while 6 and 0xFF give a null handle. A store with
// root 6 then returns kDefault instead of raising.
TEST_F(IniCtrlTest, RootMemberIsMaskedAndUnknownOnesGiveNoKey) {
  EXPECT_EQ(LMDRegRootKeyHandle(rpClassesRoot), HKEY_CLASSES_ROOT);
  EXPECT_EQ(LMDRegRootKeyHandle(rpCurrentUser), HKEY_CURRENT_USER);
  EXPECT_EQ(LMDRegRootKeyHandle(rpLocalMachine), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(LMDRegRootKeyHandle(rpUsers), HKEY_USERS);
  EXPECT_EQ(LMDRegRootKeyHandle(rpCurrentConfig), HKEY_CURRENT_CONFIG);
  EXPECT_EQ(LMDRegRootKeyHandle(rpDynData), HKEY_DYN_DATA);
  EXPECT_EQ(LMDRegRootKeyHandle(static_cast<TLMDRegRootKey>(0x82)), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(LMDRegRootKeyHandle(static_cast<TLMDRegRootKey>(6)), nullptr);
  EXPECT_EQ(LMDRegRootKeyHandle(static_cast<TLMDRegRootKey>(0xFF)), nullptr);

  dir_.Write(AppKeyHive("\"Data Path\"=\"x\""));
  Store* store = MainWindowStore(&owner_);
  store->SetRegRoot(static_cast<TLMDRegRootKey>(0x82));
  EXPECT_EQ(ReadDataPath(store), "x");
  store->SetRegRoot(static_cast<TLMDRegRootKey>(6));
  EXPECT_EQ(ReadDataPath(store), kDefault);
}

// These are the values of a store no setter has touched, unlike MainWindowStore.
TEST_F(IniCtrlTest, DefaultsOfAFreshStore) {
  Store* s = TComponent::Create<Store>(&owner_);
  EXPECT_EQ(s->About(), "");
  EXPECT_FALSE(s->AlphaCounter());
  EXPECT_TRUE(s->Common());
  EXPECT_EQ(s->IniFile(), "");
  EXPECT_EQ(s->IniPrefix(), ppWindows);
  EXPECT_EQ(s->MaxEntries(), 16);
  EXPECT_FALSE(s->NetUser());
  EXPECT_EQ(s->User(), "");
  EXPECT_EQ(s->RegPath(), "");
  EXPECT_EQ(s->RegRoot(), rpCurrentUser);
  EXPECT_EQ(s->Target(), itAuto);
  EXPECT_EQ(s->EncKey(), 27146);
  EXPECT_FALSE(s->Encoded());
  EXPECT_EQ(s->CryptMode(), icmKey);
  // A fresh store reads the current user's registry.
  dir_.Write("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Shop\\Common]\n\"k\"=\"user\"\n",
             "HKEY_CURRENT_USER");
  // The path has neither a leading nor a trailing backslash. The empty section reads the Common
  // sub-key, as in the blank-section test.
  s->SetRegPath("Software\\Shop");
  EXPECT_EQ(s->ReadSetting("", "k", "d"), "user");
}

TEST_F(IniCtrlTest, IniFileSetterAndFileName) {
  Store* s = TComponent::Create<Store>(&owner_);
  const struct {
    const char* given;
    const char* stored;
  } table[] = {
      {"", ".INI"},
      {"settings", "settings.INI"},
      {"shop.cfg", "shop.cfg"},
      {"C:\\dir.x\\name", "C:\\dir.x\\name.INI"},
      {"/etc/x.y/name", "/etc/x.y/name.INI"},
      {"D:name", "D:name.INI"},
      {"/opt/shop.ini", "/opt/shop.ini"},
  };
  for (const auto& row : table) {
    s->SetIniFile(row.given);
    EXPECT_EQ(s->IniFile(), row.stored) << row.given;
  }

  // Only ppFixed keeps IniFile's directory. The other prefixes keep just the file name and put it
  // in the directory PrefixDirectory gives, so ppWindows turns C:\Somewhere\shop.ini into
  // /etc/shop.ini.
  const std::string program_dir = ProgramDirectory();
  s->SetIniFile("C:\\Somewhere\\shop.ini");
  s->SetIniPrefix(ppProgram);
  EXPECT_EQ(s->IniFileName(), program_dir + "shop.ini");
  s->SetIniPrefix(ppWindows);
  EXPECT_EQ(s->IniFileName(), "/etc/shop.ini");
  s->SetIniPrefix(ppSystem);
  EXPECT_EQ(s->IniFileName(), "/usr/lib/shop.ini");
  s->SetIniPrefix(ppFixed);
  EXPECT_EQ(s->IniFileName(), "C:\\Somewhere\\shop.ini");

  // Never assigned: the program file's name with ".INI", kept in the property.
  Store* fresh = TComponent::Create<Store>(&owner_);
  fresh->SetIniPrefix(ppFixed);
  EXPECT_EQ(fresh->IniFileName(), program_dir + "host_tests.INI");
  EXPECT_EQ(fresh->IniFile(), program_dir + "host_tests.INI");

  // The main window's bare ".INI" in the program's directory.
  EXPECT_EQ(MainWindowStore(&owner_)->IniFileName(), program_dir + ".INI");
}

TEST_F(IniCtrlTest, IniPathWithADirectoryReadsTheFileInTheProgramDirectory) {
  // The process id in the name keeps parallel runs apart.
  const std::string name = "korvantis-ini-ctrl-" + std::to_string(::getpid()) + ".ini";
  const std::string path = ProgramDirectory() + name;
  std::ofstream(path) << "[Application]\nData Path=F:\\Beside\\Program\n";
  Store* store = MainWindowStore(&owner_);
  store->SetTarget(itIniFile);
  // The directory given here is dropped: with ppProgram only the file name is kept and looked up
  // beside the program.
  store->SetIniFile("/somewhere/else/" + name);
  const std::string got = ReadDataPath(store);
  // Removed before the check, so a failing expectation still leaves no file behind.
  std::filesystem::remove(path);
  EXPECT_EQ(got, "F:\\Beside\\Program");
}

TEST_F(IniCtrlTest, UserSectionsOnTheIniTarget) {
  // The effective user's login name, which NetUser switches the section suffix to.
  const std::string user = ::getpwuid(::geteuid())->pw_name;
  const std::string ini = dir_.Dir() + "/users.ini";
  std::ofstream(ini) << "[Application]\nv=common\n[Application.anna]\nv=anna\n[Application." +
                            user + "]\nv=login\n";
  Store* s = TComponent::Create<Store>(&owner_);
  s->SetTarget(itIniFile);
  s->SetIniPrefix(ppFixed);
  s->SetIniFile(ini);
  EXPECT_EQ(s->ReadSetting("Application", "v", "d"), "common");
  // Once Common is false, sections get "." plus the user name appended.
  s->SetCommon(false);
  s->SetUser("anna");
  EXPECT_EQ(s->ReadSetting("Application", "v", "d"), "anna");
  // A blank section gives the last section read, Application, with the user suffix.
  EXPECT_EQ(s->SectionName(" "), "Application.anna");
  s->SetNetUser(true);
  EXPECT_EQ(s->User(), user);  // the setter takes the login name
  EXPECT_EQ(s->LoginUserName(), user);
  // While NetUser stays on, reads use the login name even though User reports "anna".
  s->SetUser("anna");
  EXPECT_EQ(s->ReadSetting("Application", "v", "d"), "login");
  s->SetNetUser(true);  // unchanged: User stays
  EXPECT_EQ(s->User(), "anna");
}

// With AlphaCounter on, MaxEntries is capped at 26, both at the moment it is turned on (200
// becomes 26) and on later sets (27 stays 26). Turning it off lets 255 through.
TEST_F(IniCtrlTest, AlphaCounterBoundsMaxEntries) {
  Store* s = TComponent::Create<Store>(&owner_);
  s->SetMaxEntries(200);
  EXPECT_EQ(s->MaxEntries(), 200);
  s->SetAlphaCounter(true);
  EXPECT_EQ(s->MaxEntries(), 26);
  s->SetMaxEntries(27);
  EXPECT_EQ(s->MaxEntries(), 26);
  s->SetMaxEntries(20);
  s->SetMaxEntries(26);
  EXPECT_EQ(s->MaxEntries(), 26);
  s->SetAlphaCounter(false);
  s->SetMaxEntries(255);
  EXPECT_EQ(s->MaxEntries(), 255);
}

TEST_F(IniCtrlTest, RegistryKeyPath) {
  Store* s = MainWindowStore(&owner_);
  EXPECT_EQ(s->RegistryKeyPath(), "\\Software\\Orlanvey\\Korvantis\\");
  s->SetRegPath("Software\\Shop\\");
  EXPECT_EQ(s->RegistryKeyPath(), "Software\\Shop\\");
  s->SetRegPath("  ");
  EXPECT_EQ(s->RegistryKeyPath(), "Software\\" + ProgramFileName() + "\\");

  TApplication app;
  app.SetTitle("Korvantisserverservice");
  Store* owned = TComponent::Create<Store>(&app);
  EXPECT_EQ(owned->RegistryKeyPath(), "Software\\Korvantisserverservice\\");
}

TEST(PathHelpers, PrefixDirectory) {
  // The expected directory comes from /proc/self/exe. The boolean passed to PrefixDirectory says
  // whether the trailing slash is kept, so ppFixed gives "/" or an empty string.
  const std::string program_dir =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(ProgramDirectory(), program_dir);
  EXPECT_EQ(PrefixDirectory(ppProgram, true), program_dir);
  EXPECT_EQ(PrefixDirectory(ppProgram, false), program_dir.substr(0, program_dir.size() - 1));
  EXPECT_EQ(PrefixDirectory(ppWindows, true), "/etc/");
  EXPECT_EQ(PrefixDirectory(ppWindows, false), "/etc");
  EXPECT_EQ(PrefixDirectory(ppSystem, true), "/usr/lib/");
  EXPECT_EQ(PrefixDirectory(ppFixed, true), "/");
  EXPECT_EQ(PrefixDirectory(ppFixed, false), "");
}

TEST(ValueEncoding, KeyCipherRoundTripsEveryByteValue) {
  std::string all;
  // 512 bytes, holding each byte value twice.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += all;
  // Each key, including 0 and 65535, must change the text, keep its length and round-trip.
  for (uint16_t key : {0, 1, 27146, 65535}) {
    const std::string coded = KeyCipher(all, key, true);
    EXPECT_EQ(coded.size(), all.size());
    EXPECT_NE(coded, all);
    EXPECT_EQ(KeyCipher(coded, key, false), all) << key;
  }
  // A fixed vector pins the output for the default key, so a change to the cipher shows even when
  // it still round-trips.
  EXPECT_EQ(KeyCipher("abc", 27146, true), "\x0B\x55\x5E");
  EXPECT_EQ(KeyCipher("", 27146, true), "");
}

TEST(ValueEncoding, TextArmour) {
  // The armoured form is the data length, a colon, and then characters from '0' to 'o'.
  // Unarmouring uses the length to drop the pad spaces.
  EXPECT_EQ(TextArmour("abc"), "3:HF9S");
  EXPECT_EQ(TextArmour(""), "0:8200");
  EXPECT_EQ(TextUnarmour("3:HF9S"), "abc");
  EXPECT_EQ(TextUnarmour("0:8200"), "");
  // Padding: two spaces for one byte over a group of three, one for two.
  EXPECT_EQ(TextArmour("a"), "1:" + TextArmour("a  ").substr(2));
  EXPECT_EQ(TextArmour("ab"), "2:" + TextArmour("ab ").substr(2));
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 256u}) {
    const std::string armoured = TextArmour(all.substr(0, n));
    for (char c : armoured.substr(armoured.find(':') + 1)) {
      EXPECT_GE(c, '0');
      EXPECT_LE(c, 'o');
    }
    EXPECT_EQ(TextUnarmour(armoured), all.substr(0, n));
  }
  // A damaged length never reads past the data.
  EXPECT_EQ(TextUnarmour("99:HF9S"), "abc");
  EXPECT_EQ(TextUnarmour("-1:HF9S"), "");
}

TEST(ValueEncoding, NonNumericLengthRaisesTheConversionText) {
  const std::string tail =
      " is not a valid integer value / "
      "\xED\xE5\xE2\xE5\xF0\xED\xEE\xE5 \xF6\xE5\xEB\xEE\xE5 "
      "\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5";
  EXPECT_EQ(ErrorOf([] { TextUnarmour("x1:HF9S"); }), "''x1''" + tail);
  // With no colon, the length text is empty and is quoted as ''''.
  EXPECT_EQ(ErrorOf([] { TextUnarmour("HF9S"); }), "''''" + tail);
}

TEST_F(IniCtrlTest, EncodedValuesAreDecodedAndDefaultsComeBack) {
  // "D:\Shop" stored the way icmTextKey stores it with the default key.
  const std::string stored = TextArmour(KeyCipher("D:\\Shop", 27146, true));
  dir_.Write(AppKeyHive("\"Data Path\"=\"" + stored + "\"\n\"Bad\"=\"x1:HF9S\""));
  Store* s = MainWindowStore(&owner_);
  s->SetEncoded(true);
  s->SetCryptMode(icmTextKey);
  EXPECT_EQ(ReadDataPath(s), "D:\\Shop");
  // A missing value gives back the default exactly as passed.
  EXPECT_EQ(s->ReadSetting("Application", "Missing", kDefault), kDefault);
  EXPECT_EQ(
      ErrorOf([&] { s->ReadSetting("Application", "Bad", ""); }),
      "''x1'' is not a valid integer value / "
      "\xED\xE5\xE2\xE5\xF0\xED\xEE\xE5 \xF6\xE5\xEB\xEE\xE5 \xE7\xED\xE0\xF7\xE5\xED\xE8\xE5");

  // Under icmKey a missing value also comes back as the plain default.
  s->SetCryptMode(icmKey);
  EXPECT_EQ(s->ReadSetting("Application", "Missing", kDefault), kDefault);
  s->SetEncKey(1);
  // EncodeValue uses the current EncKey, here 1.
  EXPECT_EQ(s->EncodeValue("x"), KeyCipher("x", 1, true));
}

TEST_F(IniCtrlTest, CustomEncodingCallsTheEventsWithTheStore) {
  dir_.Write(AppKeyHive("\"Data Path\"=\"stored\""));
  Store* s = MainWindowStore(&owner_);
  s->SetEncoded(true);
  s->SetCryptMode(icmCustom);
  // Before any handler is assigned, icmCustom passes values through.
  EXPECT_EQ(ReadDataPath(s), "stored");  // no events: unchanged
  std::vector<std::string> calls;
  s->OnEncodeString = [&](TObject* sender, std::string& data) {
    EXPECT_EQ(sender, s);
    calls.push_back("encode " + data);
    data = "<" + data + ">";
  };
  s->OnDecodeString = [&](TObject* sender, std::string& data) {
    EXPECT_EQ(sender, s);
    calls.push_back("decode " + data);
    data = "[" + data + "]";
  };
  // The default is encoded before the lookup, and what is read is decoded. A missing value
  // therefore returns the encoded default decoded again, so "def" becomes "[<def>]".
  EXPECT_EQ(ReadDataPath(s), "[stored]");
  EXPECT_EQ(s->ReadSetting("Application", "Missing", "def"), "[<def>]");
  EXPECT_EQ(calls, (std::vector<std::string>{"encode " + kDefault, "decode stored", "encode def",
                                             "decode <def>"}));
}

TEST(RegistryObject, DataThatGrewSinceTheSizeQueryRaisesTheReadFailure) {
  RegistryTestDir dir;
  // The stored text is longer than the 4-byte buffer below.
  dir.Write(AppKeyHive("\"Data Path\"=\"longer than four\""));
  struct Probe : TRegistry {
    using TRegistry::GetData;
  } reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Opened read-only: Access is KEY_READ, and CurrentPath has no leading backslash.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Orlanvey\\Korvantis\\Application"));
  EXPECT_EQ(reg.Access(), KEY_READ);
  EXPECT_EQ(reg.CurrentPath(), "Software\\Orlanvey\\Korvantis\\Application");
  char buffer[4];
  TRegDataType type;
  // The too-small buffer raises the read failure instead of cutting the data.
  EXPECT_EQ(ErrorOf([&] { reg.GetData("Data Path", buffer, sizeof buffer, type); }),
            "Failed to get data for / "
            "\xCE\xF8\xE8\xE1\xEA\xE0 \xF7\xF2\xE5\xED\xE8\xFF \xE7\xED\xE0\xF7\xE5\xED\xE8\xFF "
            "\xE4\xEB\xFF ''Data Path''");
}

TEST(RegistryObject, RegIniFileOpenedReadOnlyKeepsTheStoreUnchanged) {
  RegistryTestDir dir;
  // Opened read-only on a key that does not exist: CurrentKey is null, reads give the default, and
  // no file appears.
  TLMDRegIniFile missing(HKEY_LOCAL_MACHINE, "\\Software\\Orlanvey\\Korvantis\\", true);
  EXPECT_EQ(missing.CurrentKey(), nullptr);
  EXPECT_EQ(missing.Access(), KEY_READ);
  EXPECT_EQ(missing.KeyPath(), "\\Software\\Orlanvey\\Korvantis\\");
  EXPECT_EQ(missing.ReadString("Application", "Data Path", "d"), "d");
  EXPECT_EQ(dir.Entries(), 0);

  // Writable: opened with creation, then read and written like an INI file.
  TLMDRegIniFile shop(HKEY_CURRENT_USER, "Software\\Shop", false);
  ASSERT_NE(shop.CurrentKey(), nullptr);
  // The writable store creates Software, Software\Shop and the Window section as keys. Integers
  // are stored as strings, as the hive text shows.
  shop.WriteString("Window", "Left", "10");
  shop.WriteInteger("Window", "Top", 20);
  EXPECT_EQ(shop.ReadString("Window", "Left", ""), "10");
  EXPECT_EQ(shop.ReadInteger("Window", "Top", 0), 20);
  EXPECT_EQ(dir.Read("HKEY_CURRENT_USER"),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Shop]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Shop\\Window]\n\"Left\"=\"10\"\n\"Top\"=\"20\"\n\n");
}

}  // namespace

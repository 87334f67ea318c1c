// The registry's Run lists as desktop autostart entries, in private folders.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/registry_test_dir.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

// Under HKEY_LOCAL_MACHINE this key's values become files in the first absolute XDG_CONFIG_DIRS
// folder's autostart, under HKEY_CURRENT_USER in XDG_CONFIG_HOME's.
const char* const kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Closes the handle when the test leaves its scope, including after a failed ASSERT.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

// The size counts the NUL that c_str() ends with, so the stored value is terminated and reads back
// as data plus '\0'.
LONG Set(HKEY key, const char* name, const std::string& data, DWORD type = REG_SZ) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1));
}

struct Read {
  LONG rc;
  DWORD type;
  std::string data;
};

// A 4096-byte buffer, cut on success to the byte count the call wrote back into size and on any
// failure to empty, so data means something only after a success.
Read Query(HKEY key, const char* name) {
  Read r{0, 0, std::string(4096, 'x')};
  DWORD size = static_cast<DWORD>(r.data.size());
  r.rc =
      RegQueryValueExA(key, name, nullptr, &r.type, reinterpret_cast<LPBYTE>(r.data.data()), &size);
  r.data.resize(r.rc == ERROR_SUCCESS ? size : 0);
  return r;
}

// The file's bytes unchanged; a missing file gives an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of a key as the file spells it.
std::string Line(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "<none>";
}

// What a desktop makes of an Exec value: string escapes undone, then the arguments
// split and unquoted by the Exec rules.
std::vector<std::string> ExecArguments(const std::string& value) {
  // First pass undoes the string escapes: \s, \n, \t and \r become their characters, any other
  // escaped character, a backslash included, becomes itself, and a lone trailing backslash stays.
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char c = value[++i];
      text.push_back(c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
    } else {
      text.push_back(value[i]);
    }
  }
  std::vector<std::string> args;
  std::string arg;
  bool in_arg = false, quoted = false;
  // Second pass: %% gives %, a double quote toggles quoting, inside quotes a backslash takes the
  // next character literally, and an unquoted space ends an argument. The file text "\\$HOME" in
  // quotes becomes "\$HOME" after the first pass and $HOME here.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      arg.push_back('%');
      ++i;
      in_arg = true;
    } else if (quoted && c == '\\' && i + 1 < text.size()) {
      arg.push_back(text[++i]);
    } else if (c == '"') {
      // Opening a quote marks an argument started, so "" yields an empty argument.
      quoted = !quoted;
      in_arg = true;
    } else if (c == ' ' && !quoted) {
      if (in_arg) args.push_back(arg);
      arg.clear();
      in_arg = false;
    } else {
      arg.push_back(c);
      in_arg = true;
    }
  }
  if (in_arg) args.push_back(arg);
  return args;
}

// Runs argv (found on PATH) and waits; its exit status.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // If execvp fails, _exit(127) ends the child at once instead of letting it run on through its
  // copy of the test runner.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return WaitChild(pid);
}

class AutostartTest : public ::testing::Test {
 protected:
  // The program is a shell script in a folder whose name has a space; it writes each argument on
  // its own line to the file named by ARGS_OUT, so argument lists compare exactly.
  AutostartTest() {
    fs::create_directories(tree_.Dir() + "/Korvantis POS");
    std::ofstream(Program()) << "#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ARGS_OUT\"\n";
    fs::permissions(Program(), fs::perms(0755));
  }
  // The body runs before tree_ is destroyed, which is why permissions can still be restored here.
  ~AutostartTest() override {
    // Folders a test made read-only must be removable again.
    for (auto& e : fs::recursive_directory_iterator(tree_.Dir()))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
  }

  std::string Root() const { return tree_.Dir(); }
  std::string Program() const { return Root() + "/Korvantis POS/Server Service"; }
  std::string Machine() const { return Root() + "/etc/xdg/autostart"; }
  std::string User() const { return Root() + "/home/.config/autostart"; }
  std::string Hives() const { return Root() + "/registry"; }

  LONG OpenRun(HKEY root, Key& key, REGSAM sam = KEY_ALL_ACCESS) {
    return RegCreateKeyExA(root, kRun, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key.h,
                           nullptr);
  }

  RegistryTestDir tree_;  // under /tmp, so that an unprivileged user reaches it
  // Declared after tree_, so they are built once Root() and Hives() name a folder, and undone
  // before it goes. The test's etc/xdg comes first so machine entries land in Machine().
  ScopedEnv hives_{"KORVANTIS_REGISTRY", Hives().c_str()};
  ScopedEnv config_dirs_{"XDG_CONFIG_DIRS", (Root() + "/etc/xdg:/etc/xdg").c_str()};
  ScopedEnv config_home_{"XDG_CONFIG_HOME", (Root() + "/home/.config").c_str()};
};

struct EntryCase {
  const char* what;
  const char* name;  // ANSI code page
  const char* data;  // "{root}" stands for the test's folder
  DWORD type;
  const char* file;  // UTF-8
  const char* exec;  // as the file spells it
};

// File names write a space as %20 and a slash as %2F. Exec quotes each argument holding a space, a
// backslash or a $, doubles %, and the file doubles every backslash; the unquoted Windows path
// splits at its space. The expandable value runs through sh -c with ${VAR-%VAR%} so an unset
// variable stays as written. The code-page case gives the same name in UTF-8.
const EntryCase kEntries[] = {
    {"a plain path", "KorvantisServerService", "/opt/korvantis/bin/KorvantisServerService", REG_SZ,
     "KorvantisServerService.desktop", "/opt/korvantis/bin/KorvantisServerService"},
    {"a path with spaces", "Server Service", "{root}/Korvantis POS/Server Service", REG_SZ,
     "Server%20Service.desktop", "\"{root}/Korvantis POS/Server Service\""},
    {"a Windows path that names no file here", "App.exe", "C:\\Program Files\\Korvantis\\App.exe",
     REG_SZ, "App.exe.desktop", "\"C:\\\\\\\\Program\" \"Files\\\\\\\\Korvantis\\\\\\\\App.exe\""},
    {"a quoted program with arguments", "Korvantis/Headless",
     "\"{root}/Korvantis POS/Server Service\" --headless \"Main Store\" 100% $HOME", REG_SZ,
     "Korvantis%2FHeadless.desktop",
     "\"{root}/Korvantis POS/Server Service\" --headless \"Main Store\" 100%% \"\\\\$HOME\""},
    {"an expandable path naming a file", "Expand", "%KORVANTIS_POS%/Server Service", REG_EXPAND_SZ,
     "Expand.desktop",
     "sh -c \"exec \\\\\"\\\\${KORVANTIS_POS-%%KORVANTIS_POS%%}/Server Service\\\\\"\""},
    {"text of the code page", "\xCA\xEE\xF0", "/opt/\xCA\xEE\xF0/app", REG_SZ,
     "\xD0\x9A\xD0\xBE\xD1\x80.desktop", "/opt/\xD0\x9A\xD0\xBE\xD1\x80/app"},
};

std::string WithRoot(std::string text, const std::string& root) {
  // 6 is the length of "{root}"; every occurrence is replaced.
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

TEST_F(AutostartTest, EachValueIsOneEntryThatReadsBackByteForByte) {
  // Set so the expandable case's path names the test program.
  ScopedEnv pos("KORVANTIS_POS", (Root() + "/Korvantis POS").c_str());
  Key run;
  ASSERT_EQ(OpenRun(HKEY_LOCAL_MACHINE, run), ERROR_SUCCESS);
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.what);
    const std::string data = WithRoot(c.data, Root());
    ASSERT_EQ(Set(run.h, c.name, data, c.type), ERROR_SUCCESS);
    const std::string text = FileText(Machine() + "/" + c.file);
    EXPECT_EQ(Line(text, "Exec"), WithRoot(c.exec, Root()));
    const Read back = Query(run.h, c.name);
    EXPECT_EQ(back.rc, ERROR_SUCCESS);
    EXPECT_EQ(back.type, c.type);
    // The data reads back with the NUL that Set stored.
    EXPECT_EQ(back.data, data + '\0');
  }
  EXPECT_EQ(FileText(Machine() + "/KorvantisServerService.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=KorvantisServerService\n"
            "Comment=Started at login\n"
            "Exec=/opt/korvantis/bin/KorvantisServerService\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n"
            "X-GNOME-Autostart-Delay=5\n"
            "X-LXQt-Need-Tray=true\n"
            "X-KDE-autostart-after=panel\n"
            "X-Korvantis-Run-Value=/opt/korvantis/bin/KorvantisServerService\n"
            "X-Korvantis-Run-Type=REG_SZ\n");
  // The Run list is not kept in the hive.
  EXPECT_FALSE(fs::exists(Hives()));
}

TEST_F(AutostartTest, DataThatTheTextFormWouldAlterStillReadsBack) {
  const std::vector<std::string> texts = {
      "",          " leading and trailing ", "back\\slash\\\\",
      "tab\there", "line\nbreak\r",          "\\s\\n not escapes",
  };
  Key run;
  ASSERT_EQ(OpenRun(HKEY_CURRENT_USER, run), ERROR_SUCCESS);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    for (bool terminated : {true, false}) {
      // Each text is stored with and without a terminating NUL, exactly data.size() bytes, and
      // must read back unchanged; the empty text is stored as one NUL and as zero bytes.
      const std::string data = terminated ? text + '\0' : text;
      ASSERT_EQ(RegSetValueExA(run.h, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                               static_cast<DWORD>(data.size())),
                ERROR_SUCCESS);
      EXPECT_EQ(Query(run.h, "v").data, data);
    }
  }
}

TEST_F(AutostartTest, ExecStartsTheProgramWithTheArgumentsOfTheCommandLine) {
  struct Case {
    const char* data;
    DWORD type;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"{root}/Korvantis POS/Server Service", REG_SZ, {}},
      {"\"{root}/Korvantis POS/Server Service\" one \"two words\" 100% $HOME `id` a;b \\x",
       REG_SZ,
       {"one", "two words", "100%", "$HOME", "`id`", "a;b", "\\x"}},
      {"\"%KORVANTIS_POS%/Server Service\" %KORVANTIS_WORD% %KORVANTIS_UNSET% 5%",
       REG_EXPAND_SZ,
       {"two words", "%KORVANTIS_UNSET%", "5%"}},
  };
  ScopedEnv pos("KORVANTIS_POS", (Root() + "/Korvantis POS").c_str());
  ScopedEnv word("KORVANTIS_WORD", "two words");
  // A null value unsets the variable, so its %...% stays literal after expansion.
  ScopedEnv unset("KORVANTIS_UNSET", nullptr);
  const std::string out = Root() + "/args";
  ScopedEnv args_out("ARGS_OUT", out.c_str());
  Key run;
  ASSERT_EQ(OpenRun(HKEY_CURRENT_USER, run), ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    ASSERT_EQ(Set(run.h, "Server", WithRoot(c.data, Root()), c.type), ERROR_SUCCESS);
    // Removed first so each case reads only its own run's output.
    fs::remove(out);
    const std::string exec = Line(FileText(User() + "/Server.desktop"), "Exec");
    // The Exec line is parsed as a desktop would and run without a shell unless the entry names
    // one, so `id`, a;b and $HOME must arrive literally.
    ASSERT_EQ(RunProgram(ExecArguments(exec)), 0) << exec;
    std::string expected;
    for (const std::string& a : c.args) expected += a + "\n";
    EXPECT_EQ(FileText(out), expected) << exec;
  }
}

TEST_F(AutostartTest, ValuesAreListedFoundInAnyCaseAndDeletedWithTheirFile) {
  Key run;
  ASSERT_EQ(OpenRun(HKEY_CURRENT_USER, run), ERROR_SUCCESS);
  ASSERT_EQ(Set(run.h, "Beta", "/bin/b"), ERROR_SUCCESS);
  ASSERT_EQ(Set(run.h, "Alpha", "/bin/a"), ERROR_SUCCESS);
  // Another program's entry is neither a value nor overwritten.
  std::ofstream(User() + "/Other.desktop") << "[Desktop Entry]\nType=Application\nExec=x\n";
  EXPECT_EQ(Set(run.h, "Other", "/bin/o"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(FileText(User() + "/Other.desktop"), "[Desktop Entry]\nType=Application\nExec=x\n");
  // The same name in other letters replaces the value and keeps its name.
  ASSERT_EQ(Set(run.h, "ALPHA", "/bin/a2"), ERROR_SUCCESS);

  std::vector<std::string> listed;
  // Enumeration stops at the first index that does not succeed; Beta was set first yet must be
  // listed second.
  for (DWORD i = 0;; ++i) {
    char name[64];
    DWORD len = sizeof name;
    if (RegEnumValueA(run.h, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    listed.push_back(name);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "Beta"}));
  // sub_keys starts at 9 so that 0 shows the call wrote it.
  DWORD values = 0, sub_keys = 9;
  ASSERT_EQ(RegQueryInfoKeyA(run.h, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(sub_keys, 0u);
  // Length 8 includes the stored NUL; the lower-case name finds the value written as ALPHA under
  // its kept name Alpha.
  EXPECT_EQ(Query(run.h, "alpha").data, std::string("/bin/a2", 8));

  EXPECT_EQ(RegDeleteValueA(run.h, "alpha"), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(User() + "/Alpha.desktop"));
  // A second delete finds nothing.
  EXPECT_EQ(RegDeleteValueA(run.h, "alpha"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(run.h, "Alpha").rc, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs::exists(User() + "/Beta.desktop"));
  EXPECT_TRUE(fs::exists(User() + "/Other.desktop"));
}

TEST_F(AutostartTest, OnlyCommandLinesAreStored) {
  Key run;
  ASSERT_EQ(OpenRun(HKEY_LOCAL_MACHINE, run), ERROR_SUCCESS);
  const DWORD number = 1;
  const std::string multi("a\0b\0", 5);
  // Only text values are taken: a DWORD, a multi-string, and a REG_SZ whose five bytes hold a NUL
  // before the end are refused, as is a subkey, and Machine() is never created.
  EXPECT_EQ(RegSetValueExA(run.h, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(
      RegSetValueExA(run.h, "m", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi.data()), 5),
      ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(run.h, "z", 0, REG_SZ, reinterpret_cast<const BYTE*>(multi.data()), 5),
            ERROR_INVALID_PARAMETER);
  Key sub;
  EXPECT_EQ(RegCreateKeyExA(run.h, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub.h, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists(Machine()));
}

TEST_F(AutostartTest, MachineAndUserListsLandInTheirFolders) {
  struct Case {
    const char* what;
    HKEY root;
    const char* key;
    const char* config_dirs;  // nullptr: unset
    const char* config_home;
    const char* home;
    const char* folder;  // below the test's folder
  };
  // The relative etc entry is skipped, so {root}/sys is the first usable folder. The user key, in
  // other letters with a trailing backslash, still names the Run list. Without XDG_CONFIG_HOME the
  // folder is HOME/.config/autostart.
  const Case cases[] = {
      {"machine", HKEY_LOCAL_MACHINE, kRun, "{root}/etc/xdg:/etc/xdg", "{root}/home/.config",
       "{root}/none", "/etc/xdg/autostart"},
      {"machine, relative entries skipped", HKEY_LOCAL_MACHINE, kRun, "etc:{root}/sys:/etc/xdg",
       "{root}/home/.config", "{root}/none", "/sys/autostart"},
      {"user", HKEY_CURRENT_USER, "SOFTWARE\\microsoft\\WINDOWS\\currentversion\\run\\",
       "{root}/etc/xdg", "{root}/home/.config", "{root}/none", "/home/.config/autostart"},
      {"user without XDG_CONFIG_HOME", HKEY_CURRENT_USER, kRun, "{root}/etc/xdg", nullptr,
       "{root}/cashier", "/cashier/.config/autostart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto env = [&](const char* v) { return v ? WithRoot(v, Root()) : std::string(); };
    ScopedEnv dirs("XDG_CONFIG_DIRS", c.config_dirs ? env(c.config_dirs).c_str() : nullptr);
    ScopedEnv home_config("XDG_CONFIG_HOME", c.config_home ? env(c.config_home).c_str() : nullptr);
    ScopedEnv home("HOME", env(c.home).c_str());
    Key run;
    ASSERT_EQ(
        RegCreateKeyExA(c.root, c.key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run.h, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(Set(run.h, "KorvantisServerService", "/usr/bin/k"), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(Root() + c.folder + "/KorvantisServerService.desktop"));
    // RegHiveFileA names the folder a key's values are written to.
    EXPECT_EQ(RegHiveFileA(run.h), Root() + c.folder);
    // Deleted so the next case starts with no entry.
    ASSERT_EQ(RegDeleteValueA(run.h, "KorvantisServerService"), ERROR_SUCCESS);
  }
  // The .config folder made under HOME is owner-only, mode 0700.
  EXPECT_EQ(fs::status(Root() + "/cashier/.config").permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(Hives()));
}

TEST_F(AutostartTest, WithoutWriteAccessTheOpenFailsAndNothingIsWritten) {
  Key run;
  ASSERT_EQ(OpenRun(HKEY_LOCAL_MACHINE, run), ERROR_SUCCESS);
  // Written with full rights first, so the unprivileged child has a machine value to find.
  ASSERT_EQ(Set(run.h, "Present", "/usr/bin/p"), ERROR_SUCCESS);
  struct Case {
    const char* what;
    std::string read_only;  // made read-only for the test
    HKEY root;
  };
  // Only home exists for the user case, so its autostart folder would have to be made inside a
  // read-only one.
  fs::create_directories(Root() + "/home");
  const Case cases[] = {
      {"folder read-only", Machine(), HKEY_LOCAL_MACHINE},
      {"folder missing below a read-only one", Root() + "/home", HKEY_CURRENT_USER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read-only while the unprivileged child runs, 0755 again after; each failing step returns its
    // own number, so rc tells which step broke.
    fs::permissions(c.read_only, fs::perms(0555));
    const int rc = RunUnprivileged([&] {
      Key key;
      if (RegCreateKeyExA(c.root, kRun, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.h, nullptr) !=
          ERROR_ACCESS_DENIED)
        return 1;
      if (RegOpenKeyExA(c.root, kRun, 0, KEY_SET_VALUE, &key.h) != ERROR_ACCESS_DENIED) return 2;
      // Reading works for anyone.
      if (RegOpenKeyExA(c.root, kRun, 0, KEY_READ, &key.h) != ERROR_SUCCESS) return 3;
      if (Set(key.h, "New", "/usr/bin/n") != ERROR_ACCESS_DENIED) return 4;
      const bool present = Query(key.h, "Present").rc == ERROR_SUCCESS;
      // Present is in the machine list only, so it must be found there and not in the user's.
      return present == (c.root == HKEY_LOCAL_MACHINE) ? 0 : 5;
    });
    fs::permissions(c.read_only, fs::perms(0755));
    EXPECT_EQ(rc, 0);
  }
  // The machine folder still holds only Present's file, and the user folder was never made.
  EXPECT_EQ(std::distance(fs::directory_iterator(Machine()), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(User()));
}

TEST_F(AutostartTest, EntriesPassTheDesktopEntryValidator) {
  // Skipped where the validator is missing; otherwise each file must make it exit 0 with no
  // "error" in its merged output. The path is single-quoted since names hold spaces and percent
  // signs.
  if (::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "desktop-file-validate is not installed";
  Key run;
  ASSERT_EQ(OpenRun(HKEY_LOCAL_MACHINE, run), ERROR_SUCCESS);
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Set(run.h, c.name, WithRoot(c.data, Root()), c.type), ERROR_SUCCESS);
    const std::string command = "desktop-file-validate '" + Machine() + "/" + c.file + "' 2>&1";
    std::string report;
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) report.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << report;
    EXPECT_EQ(report.find("error"), std::string::npos) << report;
  }
}

}  // namespace

// korvantis-reg as an administrator runs it, on a private registry directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RegCommand.h"
#include "host/LMDIniCtrl.h"
#include "platform/registry_test_dir.h"

namespace {

// code stays -1 unless the shell exited normally.
struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// Wraps the text in single quotes for /bin/sh and turns each embedded quote into '\'' (close,
// escaped quote, reopen). Spaces, backslashes and non-ASCII bytes thus reach the tool unchanged,
// e.g. it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A missing or empty file gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tool beside this test program.
const std::string& BuiltTool() {
  // Taken once, before any child drops its privileges and loses sight of /proc/self.
  static const std::string tool =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/korvantis-reg";
  return tool;
}

// A copy of the tool that every user can run: the checkout may lie in a folder that only
// its owner may enter (root's home, mode 0700).
class ReachableTool {
 public:
  // mkdtemp creates the folder with mode 0700, so the chmod is what lets another user enter it and
  // reach the copy.
  ReachableTool() {
    std::string dir = (std::filesystem::temp_directory_path() / "korvantis-tool-XXXXXX").string();
    if (::mkdtemp(dir.data()) != nullptr) dir_ = dir;
    ::chmod(dir_.c_str(), 0755);
    std::filesystem::copy_file(BuiltTool(), Path());
  }
  ~ReachableTool() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ReachableTool(const ReachableTool&) = delete;
  ReachableTool& operator=(const ReachableTool&) = delete;
  std::string Path() const { return dir_ + "/korvantis-reg"; }

 private:
  std::string dir_;
};

// Runs the tool with the given answer on standard input.
Result Reg(const std::vector<std::string>& args, const std::string& input = "",
           const std::string& tool = BuiltTool()) {
  // The files are named by this process's id, so test processes running at the same time do not
  // share them. /tmp is also writable by the unprivileged user the tool may run as.
  const std::string base = "/tmp/korvantis-reg-test-" + std::to_string(::getpid());
  std::ofstream(base + ".in") << input;
  // A tool that hangs is killed and fails the test.
  std::string cmd = "timeout -s KILL 60 " + Quoted(tool);
  for (const auto& a : args) cmd += " " + Quoted(a);
  // Standard input is always a file, never a terminal. An empty file is therefore end of input
  // with no answer, which the prompt tests rely on.
  cmd += " <" + base + ".in >" + base + ".out 2>" + base + ".err";
  Result r;
  // std::system returns the shell's wait status, decoded here with the same macros waitpid uses.
  int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  for (const char* ext : {".in", ".out", ".err"}) std::filesystem::remove(base + ext);
  return r;
}

const std::string kKey = "HKLM\\Software\\Orlanvey\\Korvantis\\Application";
// What ProgramReads returns while the value is absent; the tests compare against it to see a
// deletion.
const std::string kDefault = "C:\\Program Files\\Korvantis\\Data\\New Company";

// The program's own read of the data path.
std::string ProgramReads() {
  // Reads through the program's own settings store, pointed at the registry on the local-machine
  // root and the same key path as kKey, so it sees exactly what the tool wrote.
  TComponent owner(nullptr);
  auto* store = TComponent::Create<TLMDIniCtrl>(&owner);
  store->SetIniFile(".INI");
  store->SetIniPrefix(ppProgram);
  store->SetRegPath("\\Software\\Orlanvey\\Korvantis");
  store->SetRegRoot(rpLocalMachine);
  store->SetTarget(itRegistry);
  return store->ReadSetting("Application", "Data Path", kDefault);
}

class KorvantisRegTest : public ::testing::Test {
 protected:
  // A fresh RegistryTestDir for each test. Its Hive, Read, Write and Entries are how the tests
  // seed and inspect the hive file.
  RegistryTestDir dir_;
};

TEST_F(KorvantisRegTest, RoundTripWithTheProgramsKey) {
  // "Д:\Данные" typed in a UTF-8 terminal.
  const std::string typed = "\xD0\x94:\\\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5";
  Result r = Reg({"add", kKey, "/v", "Data Path", "/t", "REG_SZ", "/d", typed});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "The operation completed successfully.\n");
  // The program reads it in Windows-1251.
  EXPECT_EQ(ProgramReads(), "\xC4:\\\xC4\xE0\xED\xED\xFB\xE5");

  // Key and value names given in another case still match. The output repeats the key as the
  // request spelled it, with the root expanded, while the value line shows the stored name.
  r = Reg({"query", "hklm\\software\\orlanvey\\korvantis\\application", "/v", "data path"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "\nHKEY_LOCAL_MACHINE\\software\\orlanvey\\korvantis\\application\n"
            "    Data Path    REG_SZ    " +
                typed + "\n\n");

  // 0x1F is taken as hex and is queried back in lower case as 0x1f.
  ASSERT_EQ(Reg({"add", kKey, "/v", "Count", "/t", "REG_DWORD", "/d", "0x1F"}).code, 0);
  ASSERT_EQ(Reg({"add", kKey, "/v", "Tmp", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%\\k"}).code, 0);
  // An add with only a key, given with the full root name, creates an empty subkey.
  ASSERT_EQ(Reg({"add", "HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Sub"}).code, 0);
  // The parent holds no values of its own, so the query shows its name and then each subkey by
  // full name after a blank line.
  r = Reg({"query", "HKLM\\Software\\Orlanvey\\Korvantis"});
  EXPECT_EQ(r.out,
            "\nHKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\n\n"
            "HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Application\n"
            "HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Sub\n\n");
  r = Reg({"query", kKey});
  EXPECT_EQ(r.out,
            "\nHKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Application\n"
            "    Data Path    REG_SZ    " +
                typed +
                "\n"
                "    Count    REG_DWORD    0x1f\n"
                "    Tmp    REG_EXPAND_SZ    %TEMP%\\k\n\n");

  // With the value gone, the program falls back to its default.
  r = Reg({"delete", kKey, "/v", "Data Path", "/f"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ProgramReads(), kDefault);
  // Deleting an ancestor removes its whole subtree; the exact file text shows the Software key
  // above it remains.
  r = Reg({"delete", "HKLM\\Software\\Orlanvey", "/f"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(dir_.Read(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\n");
}

TEST_F(KorvantisRegTest, AsksBeforeOverwritingOrDeleting) {
  // Nothing is overwritten yet, so this add needs no answer.
  ASSERT_EQ(Reg({"add", kKey, "/v", "Data Path", "/d", "first"}).code, 0);
  // The prompt and the result share one line because the answer comes from a file and is not
  // echoed.
  Result r = Reg({"add", kKey, "/v", "Data Path", "/d", "second"}, "n\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Value Data Path exists, overwrite (Yes/No)? The operation was cancelled.\n");
  EXPECT_EQ(ProgramReads(), "first");
  // No answer at all (no terminal, end of input) is no.
  EXPECT_EQ(Reg({"delete", kKey, "/v", "Data Path"}).code, 1);
  EXPECT_EQ(ProgramReads(), "first");
  // "yes" and "y" are both taken as consent.
  r = Reg({"add", kKey, "/v", "Data Path", "/d", "second"}, "yes\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ProgramReads(), "second");
  EXPECT_EQ(Reg({"delete", kKey, "/v", "Data Path"}, "y\n").code, 0);
  EXPECT_EQ(ProgramReads(), kDefault);
}

TEST_F(KorvantisRegTest, ClearErrorsAndExitCodes) {
  const std::string usage = "Type \"korvantis-reg /?\" for usage.\n";
  // Exit code 2 marks bad syntax, names or data, and 1 a key or value that is absent. 4294967296
  // is 2^32, one above the largest DWORD, and "12a" is not a number. "HKLM\\a\\\\b" has an empty
  // name between two separators. Deleting a bare root is refused without the usage line.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{}, 2, "ERROR: Invalid syntax.\n" + usage},
      {{"list", kKey}, 2, "ERROR: Invalid syntax.\n" + usage},
      {{"query"}, 2, "ERROR: Invalid syntax.\n" + usage},
      {{"query", "HKXX\\Software"}, 2, "ERROR: Invalid key name.\n" + usage},
      {{"query", "HKLM\\a\\\\b"}, 2, "ERROR: Invalid key name.\n" + usage},
      {{"query", kKey, "/v"}, 2, "ERROR: Invalid syntax.\n" + usage},
      {{"query", kKey, "/f"}, 2, "ERROR: Invalid syntax.\n" + usage},
      {{"add", kKey, "/d", "x"}, 2, "ERROR: Invalid syntax.\n" + usage},
      // A GNU-style word is reported the way the other Korvantis programs report it.
      {{"query", kKey, "--v", "Data Path"},
       2,
       "korvantis-reg: unknown option '--v'\nTry 'korvantis-reg --help'.\n"},
      {{"query", kKey},
       1,
       "ERROR: The system was unable to find the specified registry key or value.\n"},
      {{"delete", kKey, "/v", "x", "/f"},
       1,
       "ERROR: The system was unable to find the specified registry key or value.\n"},
      {{"add", kKey, "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"},
       2,
       "ERROR: Invalid syntax. Specify valid numeric value for '/d'.\n"},
      {{"add", kKey, "/v", "n", "/t", "REG_DWORD", "/d", "12a"},
       2,
       "ERROR: Invalid syntax. Specify valid numeric value for '/d'.\n"},
      {{"add", kKey, "/v", "n", "/t", "REG_QWORD", "/d", "1"},
       2,
       "ERROR: Invalid type 'REG_QWORD'. Valid types are REG_SZ, REG_EXPAND_SZ, REG_DWORD and "
       "REG_BINARY.\n"},
      {{"delete", "HKLM", "/f"}, 2, "ERROR: Invalid key name.\n"},
  };
  for (const Case& c : cases) {
    Result r = Reg(c.args);
    std::string joined;
    // The joined arguments let a failing case name itself.
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.code, c.code) << joined;
    EXPECT_EQ(r.err, c.err) << joined;
  }
  EXPECT_EQ(dir_.Entries(), 0);  // none of them wrote anything

  // /? prints help on standard output and exits 0.
  Result help = Reg({"/?"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("korvantis-reg add KEY"), std::string::npos);
}

TEST_F(KorvantisRegTest, DamagedHiveIsNamedAndLeftAlone) {
  const std::string damaged = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"a\"=\"b\n";
  dir_.Write(damaged);
  Result r = Reg({"add", kKey, "/v", "Data Path", "/d", "x", "/f"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "ERROR: The registry file is damaged: " + dir_.Hive() +
                       ":3: unterminated quoted text\n");
  EXPECT_EQ(dir_.Read(), damaged);
}

TEST_F(KorvantisRegTest, WithoutWriteAccessTheAddIsDenied) {
  ASSERT_EQ(Reg({"add", kKey, "/v", "Data Path", "/d", "kept"}).code, 0);
  ::chmod(dir_.Hive().c_str(), 0444);
  const std::string hive = dir_.Hive();
  // Children that drop privileges run this copy, in a folder they can enter.
  const ReachableTool tool;
  // 0: denied with the file named; 1: other result; 2: the query failed.
  int rc = RunUnprivileged([&] {
    // A successful query proves the unprivileged user can read the hive, so a failing add is down
    // to the missing write permission alone.
    Result q = Reg({"query", kKey, "/v", "Data Path"}, "", tool.Path());
    if (q.code != 0) return 2;
    Result r = Reg({"add", kKey, "/v", "Data Path", "/d", "changed", "/f"}, "", tool.Path());
    return r.code == 1 && r.err == "ERROR: Access is denied (" + hive + ").\n" ? 0 : 1;
  });
  EXPECT_EQ(rc, 0);
  // The value written before the chmod is untouched.
  EXPECT_EQ(ProgramReads(), "kept");
}

TEST_F(KorvantisRegTest, HiveThatCannotBeReadIsNamedWithItsReasonAndLeftAlone) {
  const std::string hive = dir_.Hive();
  // Each entry builds at the hive path something that cannot be read as a hive, together with the
  // reason the tool must report.
  for (const NotAHive& c : ThingsThatAreNoHive()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.make(hive));
    struct stat before;
    // lstat, not stat, so a symbolic link is compared itself rather than its target.
    ASSERT_EQ(::lstat(hive.c_str(), &before), 0);
    const std::string err =
        "ERROR: The registry file cannot be read: " + hive + ": " + c.reason + "\n";
    // Reading and writing operations, with and without /f, must all report the same reason.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"query", kKey},
                                                 {"add", kKey, "/v", "Data Path", "/d", "x", "/f"},
                                                 {"add", kKey, "/v", "Data Path", "/d", "x"},
                                                 {"delete", kKey, "/f"}}) {
      Result r = Reg(args);
      EXPECT_EQ(r.code, 1) << args[0];
      EXPECT_EQ(r.err, err) << args[0];
    }
    struct stat after;
    ASSERT_EQ(::lstat(hive.c_str(), &after), 0);
    // Same mode, size and inode: nothing was replaced, since writing a new file and renaming it
    // over the old one would change the inode.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // remove_all, as the thing made may be a folder.
    std::filesystem::remove_all(hive);
  }

  // A hive its reader may not read, as another user when root, whom permissions do not stop.
  ASSERT_EQ(Reg({"add", kKey, "/v", "Data Path", "/d", "kept"}).code, 0);
  const std::string good = dir_.Read();
  ::chmod(hive.c_str(), 0000);
  const ReachableTool tool;
  const std::string err =
      "ERROR: The registry file cannot be read: " + hive + ": Permission denied\n";
  // Codes: 1 the query, 2 the add did not fail so.
  int rc = RunUnprivileged([&] {
    // Root is not stopped by file permissions, so only an unprivileged child sees the denial.
    Result q = Reg({"query", kKey, "/v", "Data Path"}, "", tool.Path());
    if (q.code != 1 || q.err != err) return 1;
    Result a = Reg({"add", kKey, "/v", "Data Path", "/d", "changed", "/f"}, "", tool.Path());
    return a.code == 1 && a.err == err ? 0 : 2;
  });
  EXPECT_EQ(rc, 0);
  ::chmod(hive.c_str(), 0644);
  // Made readable again only for this check; the unprivileged add wrote nothing.
  EXPECT_EQ(dir_.Read(), good);
}

// "HKLM\\k\\k..." with depth names below the root.
std::string DeepKey(size_t depth) {
  // DeepKey(3) gives HKLM\k\k\k, a key three levels below its root.
  std::string key = "HKLM";
  for (size_t i = 0; i < depth; ++i) key += "\\k";
  return key;
}

TEST_F(KorvantisRegTest, KeyTooDeepInTheHiveIsRefusedWithoutCrashOrGrowth) {
  const std::string good = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"kept\"=\"yes\"\n\n";
  // Both depths, one large and one much larger, must give the same refusal, with nothing written.
  for (size_t depth : {20000, 300000}) {
    SCOPED_TRACE(depth);
    const std::string text = good + "[HKEY_LOCAL_MACHINE" + DeepKey(depth).substr(4) + "]\n";
    dir_.Write(text);
    const std::string err =
        "ERROR: The registry file is damaged: " + dir_.Hive() + ":6: key deeper than 512 levels\n";
    // A query of another key fails too, with the same message.
    Result q = Reg({"query", "HKLM\\Software", "/s"});
    EXPECT_EQ(q.code, 1);
    EXPECT_EQ(q.err, err);
    Result a = Reg({"add", kKey, "/v", "Data Path", "/d", "x", "/f"});
    EXPECT_EQ(a.code, 1);
    EXPECT_EQ(a.err, err);
    EXPECT_EQ(dir_.Read(), text);
  }
}

TEST_F(KorvantisRegTest, AddKeepsTheLimitsAndLeavesAGoodHiveAsItWas) {
  ASSERT_EQ(Reg({"add", kKey, "/v", "Data Path", "/d", "kept"}).code, 0);
  const std::string good = dir_.Read();
  const std::string zhe = "\xD0\x96";  // "Ж", typed in UTF-8
  std::string cyrillic;
  // 255 two-byte characters make 510 bytes, so the limit counts characters, not bytes.
  for (int i = 0; i < 255; ++i) cyrillic += zhe;
  struct Case {
    const char* what;
    std::string key;
    std::string value;
    std::string err;  // empty: added
  } cases[] = {
      {"512 levels", DeepKey(512), "v", ""},
      {"513 levels", DeepKey(513), "v",
       "ERROR: Invalid key name: a key lies at most 512 levels below its root.\n"},
      {"key name of 255 characters", "HKLM\\" + std::string(255, 'n'), "v", ""},
      {"key name of 255 Cyrillic characters", "HKLM\\" + cyrillic, "v", ""},
      {"key name of 256 characters", "HKLM\\" + std::string(256, 'n'), "v",
       "ERROR: Invalid key name: a key name has at most 255 characters.\n"},
      {"key name of 256 Cyrillic characters", "HKLM\\" + cyrillic + zhe, "v",
       "ERROR: Invalid key name: a key name has at most 255 characters.\n"},
      {"value name of 16,383 characters", "HKLM\\k", std::string(16383, 'v'), ""},
      {"value name of 16,384 characters", "HKLM\\k", std::string(16384, 'v'),
       "ERROR: Invalid value name: a value name has at most 16383 characters.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = Reg({"add", c.key, "/v", c.value, "/d", "x", "/f"});
    // A refused add leaves the hive exactly as it was.
    if (!c.err.empty()) {
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(dir_.Read(), good);
      // Nor is a key beyond the limits made alone.
      if (c.value == "v") {
        EXPECT_EQ(Reg({"add", c.key}).code, 2);
        EXPECT_EQ(dir_.Read(), good);
      }
      continue;
    }
    EXPECT_EQ(r.code, 0) << r.err;
    Result q = Reg({"query", c.key, "/v", c.value});
    EXPECT_EQ(q.code, 0) << q.err;
    EXPECT_NE(q.out.find("    REG_SZ    x\n"), std::string::npos);
    // Cuts at the first separator after the five characters of "HKLM\", e.g. HKLM\k\k gives
    // HKLM\k. A key with no deeper level stays whole, since find returns npos.
    const std::string top = c.key.substr(0, c.key.find('\\', 5));
    // Deleting the top key removes everything the case added, so the hive matches good again.
    EXPECT_EQ(Reg({"delete", top, "/f"}).code, 0);
    EXPECT_EQ(dir_.Read(), good);
  }
}

TEST_F(KorvantisRegTest, AddOfANewKeyAndValueWritesBothOrNeither) {
  // A hive a little below the size limit.
  const std::string head = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"Big\"=\"";
  const std::string tail = "\"\n\n";
  // 8 << 20 is 8 MiB. The file ends 100 bytes below it, and a new key section with a 200-character
  // value would pass it.
  const std::string full =
      head + std::string((8 << 20) - 100 - head.size() - tail.size(), 'a') + tail;
  dir_.Write(full);
  Result r = Reg({"add", "HKLM\\Software\\New", "/v", "Name", "/d", std::string(200, 'x'), "/f"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "ERROR: The registry file " + dir_.Hive() +
                       " would grow beyond 8 MiB; nothing was changed.\n");
  // EXPECT_TRUE on == keeps two 8 MiB strings out of the failure message.
  EXPECT_TRUE(dir_.Read() == full) << "the hive changed";
  // The key was not created on its own either.
  EXPECT_EQ(Reg({"query", "HKLM\\Software\\New"}).code, 1);
  // What fits is added.
  EXPECT_EQ(Reg({"add", "HKLM\\Software\\N", "/v", "a", "/d", "b", "/f"}).code, 0);
  // The file grows by exactly one new section, so nothing else was rewritten.
  EXPECT_EQ(dir_.Read().size(),
            full.size() + std::string("[HKEY_LOCAL_MACHINE\\Software\\N]\n\"a\"=\"b\"\n\n").size());
}

TEST(RegCommandLine, ShortAndFullRootsAndOptions) {
  // Operation words, roots and type names ignore case, options start with - or /, and a trailing
  // separator on the key is dropped. The fields come back normalised.
  RegCommandParse p = ParseRegCommand(
      {"ADD", "hkcu\\Software\\Shop\\", "-V", "Name", "/T", "reg_dword", "/d", "5", "/F"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.command.operation, RegCommand::kAdd);
  EXPECT_EQ(p.command.root_name, "HKEY_CURRENT_USER");
  EXPECT_EQ(p.command.sub_key, "Software\\Shop");
  EXPECT_EQ(p.command.value_name, "Name");
  EXPECT_EQ(p.command.type, "REG_DWORD");
  EXPECT_EQ(p.command.data, "5");
  EXPECT_TRUE(p.command.force);

  // /ve names the unnamed default value: has_value is set and the name is empty.
  p = ParseRegCommand({"query", "HKEY_LOCAL_MACHINE", "/ve"});
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.command.has_value);
  EXPECT_EQ(p.command.value_name, "");
  EXPECT_EQ(FullKeyName(p.command), "HKEY_LOCAL_MACHINE");
  // /v together with /ve, or /v with /va, is rejected.
  EXPECT_FALSE(ParseRegCommand({"query", "HKLM", "/v", "a", "/ve"}).ok);
  EXPECT_FALSE(ParseRegCommand({"delete", "HKLM\\x", "/v", "a", "/va"}).ok);
}

}  // namespace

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

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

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
  const std::string base = "/tmp/korvantis-reg-test-" + std::to_string(::getpid());
  std::ofstream(base + ".in") << input;
  std::string cmd = Quoted(tool);
  for (const auto& a : args) cmd += " " + Quoted(a);
  cmd += " <" + base + ".in >" + base + ".out 2>" + base + ".err";
  Result r;
  int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  for (const char* ext : {".in", ".out", ".err"}) std::filesystem::remove(base + ext);
  return r;
}

const std::string kKey = "HKLM\\Software\\Orlanvey\\Korvantis\\Application";
const std::string kDefault = "C:\\Program Files\\Korvantis\\Data\\New Company";

// The program's own read of the data path.
std::string ProgramReads() {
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

  r = Reg({"query", "hklm\\software\\orlanvey\\korvantis\\application", "/v", "data path"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "\nHKEY_LOCAL_MACHINE\\software\\orlanvey\\korvantis\\application\n"
            "    Data Path    REG_SZ    " +
                typed + "\n\n");

  ASSERT_EQ(Reg({"add", kKey, "/v", "Count", "/t", "REG_DWORD", "/d", "0x1F"}).code, 0);
  ASSERT_EQ(Reg({"add", kKey, "/v", "Tmp", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%\\k"}).code, 0);
  ASSERT_EQ(Reg({"add", "HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Sub"}).code, 0);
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

  r = Reg({"delete", kKey, "/v", "Data Path", "/f"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ProgramReads(), kDefault);
  r = Reg({"delete", "HKLM\\Software\\Orlanvey", "/f"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(dir_.Read(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\n");
}

TEST_F(KorvantisRegTest, AsksBeforeOverwritingOrDeleting) {
  ASSERT_EQ(Reg({"add", kKey, "/v", "Data Path", "/d", "first"}).code, 0);
  Result r = Reg({"add", kKey, "/v", "Data Path", "/d", "second"}, "n\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Value Data Path exists, overwrite (Yes/No)? The operation was cancelled.\n");
  EXPECT_EQ(ProgramReads(), "first");
  // No answer at all (no terminal, end of input) is no.
  EXPECT_EQ(Reg({"delete", kKey, "/v", "Data Path"}).code, 1);
  EXPECT_EQ(ProgramReads(), "first");
  r = Reg({"add", kKey, "/v", "Data Path", "/d", "second"}, "yes\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(ProgramReads(), "second");
  EXPECT_EQ(Reg({"delete", kKey, "/v", "Data Path"}, "y\n").code, 0);
  EXPECT_EQ(ProgramReads(), kDefault);
}

TEST_F(KorvantisRegTest, ClearErrorsAndExitCodes) {
  const std::string usage = "Type \"korvantis-reg /?\" for usage.\n";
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
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.code, c.code) << joined;
    EXPECT_EQ(r.err, c.err) << joined;
  }
  EXPECT_EQ(dir_.Entries(), 0);  // none of them wrote anything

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
  const ReachableTool tool;
  // 0: denied with the file named; 1: other result; 2: the query failed.
  int rc = RunUnprivileged([&] {
    Result q = Reg({"query", kKey, "/v", "Data Path"}, "", tool.Path());
    if (q.code != 0) return 2;
    Result r = Reg({"add", kKey, "/v", "Data Path", "/d", "changed", "/f"}, "", tool.Path());
    return r.code == 1 && r.err == "ERROR: Access is denied (" + hive + ").\n" ? 0 : 1;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ProgramReads(), "kept");
}

TEST(RegCommandLine, ShortAndFullRootsAndOptions) {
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

  p = ParseRegCommand({"query", "HKEY_LOCAL_MACHINE", "/ve"});
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.command.has_value);
  EXPECT_EQ(p.command.value_name, "");
  EXPECT_EQ(FullKeyName(p.command), "HKEY_LOCAL_MACHINE");
  EXPECT_FALSE(ParseRegCommand({"query", "HKLM", "/v", "a", "/ve"}).ok);
  EXPECT_FALSE(ParseRegCommand({"delete", "HKLM\\x", "/v", "a", "/va"}).ok);
}

}  // namespace

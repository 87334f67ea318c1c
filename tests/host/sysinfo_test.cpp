/*
 * Checks TLMDSysInfo items against what the host reports itself: environment variables set through
 * ScopedEnv, uname, getpwuid, sysconf, the registry test hive and /proc/cpuinfo. Every test reads
 * through the one info object the fixture creates. Several tests read an item twice with the host
 * changed in between, which shows that items are queried again on each read rather than kept from
 * the first one.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "framework/Registry.h"
#include "host/LMDConsts.h"
#include "host/LMDSysInfo.h"
#include "platform/registry_test_dir.h"
#include "tests/support/ScopedEnv.h"

namespace {

class SysInfoTest : public ::testing::Test {
 protected:
  TComponent owner_{nullptr};
  TLMDSysInfo* info_ = TComponent::Create<TLMDSysInfo>(&owner_);
};

TEST_F(SysInfoTest, ComputernameFifteenCharactersOrTheFallbackBytes) {
  {
    // The name is the host-name variable up to its first dot, upper-cased. Here the name before
    // the dot has 15 characters.
    ScopedEnv host("KORVANTIS_HOSTNAME", "backoffice-0015.shop.example");
    EXPECT_EQ(info_->Computername(), "BACKOFFICE-0015");
  }
  {
    // Sixteen characters give the fallback text instead of a cut name.
    ScopedEnv host("KORVANTIS_HOSTNAME", "backoffice-00016");
    const std::string name = info_->Computername();
    EXPECT_EQ(name, SLMDUnknown);
    EXPECT_EQ(name, std::string("(Unknown/\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xEE)"));
    EXPECT_EQ(name.size(), 20u);
  }
  // Every read asks again: a renamed machine is seen at once.
  ScopedEnv host("KORVANTIS_HOSTNAME", "till1");
  EXPECT_EQ(info_->Computername(), "TILL1");
  setenv("KORVANTIS_HOSTNAME", "till2", 1);
  EXPECT_EQ(info_->Computername(), "TILL2");
}

TEST_F(SysInfoTest, TextAndNumberItems) {
  // LC_ALL and LC_MESSAGES are unset, so LANG decides: ru_RU gives Russian and 0x0419.
  ScopedEnv tmp("TMPDIR", "/var/tmp");
  ScopedEnv tz("TZ", "Europe/Berlin");
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv messages("LC_MESSAGES", nullptr);
  ScopedEnv lang("LANG", "ru_RU.UTF-8");
  utsname uts{};
  ASSERT_EQ(uname(&uts), 0);
  const std::string release = uts.release;
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);

  EXPECT_EQ(info_->CurrentUser(), me->pw_name);
  // VersionWIN must be a prefix of the kernel release, followed by a dot.
  EXPECT_EQ(release.rfind(info_->VersionWIN() + ".", 0), 0u) << release;
  EXPECT_EQ(info_->WinPath(), "/etc");
  EXPECT_EQ(info_->WinSysPath(), "/usr/lib");
  EXPECT_EQ(info_->FreeGdiRes(), "0 %");
  EXPECT_EQ(info_->FreeUsrRes(), "0 %");
  EXPECT_EQ(info_->FreeSysRes(), "0 %");
  EXPECT_EQ(info_->Platform(), "Windows NT");
  EXPECT_EQ(info_->TempPath(), "/var/tmp/");
  EXPECT_EQ(info_->DefaultLanguageString(), "Russian");
  EXPECT_EQ(info_->DefaultLanguageID(), 0x0419);
  EXPECT_EQ(info_->TimeZone(), "CET");  // the standard name, also in summer
  // Minutes, signed so that a zone one hour east of UTC gives -60.
  EXPECT_EQ(info_->TimeZoneDiff(), -60);
  EXPECT_EQ(info_->GetInfoNumber(3), 0);
  const std::string memory_load = info_->MemoryLoaded();
  ASSERT_GE(memory_load.size(), 3u);
  EXPECT_EQ(memory_load.substr(memory_load.size() - 2), " %");
#if defined(__x86_64__)
  EXPECT_EQ(info_->ProcessorType(), "8664");  // no name for it: the number
#endif
  EXPECT_GE(info_->ProcessorNumber(), 1);
  // The number of processors online, capped at 255.
  EXPECT_EQ(info_->ProcessorNumber(), std::min<long>(sysconf(_SC_NPROCESSORS_ONLN), 255));
  EXPECT_TRUE(info_->PlusAvailable());
}

TEST_F(SysInfoTest, MemoryInKilobytesPastFourGigabytes) {
  // Pages times page size gives bytes; dividing by 1024 gives kilobytes.
  const uint64_t phys_kb =
      uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)) / 1024;
  EXPECT_NEAR(double(info_->MemPhysTotal()), double(phys_kb), 4.0);
  EXPECT_LE(info_->MemPhysFree(), info_->MemPhysTotal());
  EXPECT_GE(info_->MemPageTotal(), info_->MemPhysTotal());
  EXPECT_LE(info_->MemVirtFree(), info_->MemVirtTotal());
  EXPECT_EQ(info_->MemVirtExtended(), 0);
  // The 32-bit record would stop at 4 GiB - 1 byte: 4194303 kilobytes.
  EXPECT_GT(info_->MemVirtTotal(), 4194303);
  // The physical total can show the same only on a machine with more than 4 GiB.
  if (phys_kb > 4194304) {
    EXPECT_GT(info_->MemPhysTotal(), 4194303);
  }
}

TEST_F(SysInfoTest, RegisteredOwnerAndCompanyFromTheMachineKey) {
  RegistryTestDir dir;
  const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n";
  // No key: the fallback text.
  EXPECT_EQ(info_->RegisteredOwner(), SLMDUnknown);

  // Written to the hive in UTF-8 and expected back in Windows-1251.
  dir.Write("REGEDIT4\n\n" + key + "\"RegisteredOwner\"=\"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\"\n");
  EXPECT_EQ(info_->RegisteredOwner(), "\xC8\xE2\xE0\xED");  // "Иван" in Windows-1251
  EXPECT_EQ(info_->RegisteredCompany(), "");                // a missing value is empty

  // Only who may change the key reads it: others get the fallback text, although
  // they can read the value.
  EXPECT_EQ(RunUnprivileged([&] {
              // The child returns 2 if its own KEY_READ access cannot read the value. That makes
              // the fallback a result of RegisteredOwner and not of a missing value.
              TRegistry reader(KEY_READ);
              reader.SetRootKey(HKEY_LOCAL_MACHINE);
              if (!reader.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion") ||
                  reader.ReadString("RegisteredOwner") != "\xC8\xE2\xE0\xED") {
                return 2;
              }
              return info_->RegisteredOwner() == SLMDUnknown ? 0 : 1;
            }),
            0);

  // A DWORD where a string is expected raises the invalid-type error, formatted with the value
  // name.
  dir.Write("REGEDIT4\n\n" + key + "\"RegisteredOrganization\"=dword:00000007\n");
  try {
    info_->RegisteredCompany();
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), Format(SInvalidRegType, "RegisteredOrganization"));
  }
}

TEST_F(SysInfoTest, LocaleTextsOrHallo) {
  ScopedEnv all("LC_ALL", "C");
  // Under the C locale these items have values, while the list separator has none and gives
  // "Hallo".
  EXPECT_EQ(info_->LocaleDecimalSeparator(), ".");
  EXPECT_EQ(info_->LocaleShortDateFormat(), "MM/dd/yy");
  EXPECT_EQ(info_->LocaleTimeSeparator(), ":");
  EXPECT_EQ(info_->LocaleListSeparator(), "Hallo");  // no such item on this system
  info_->SetLocaleDecimalSeparator(std::string(5000, ','));
  EXPECT_EQ(info_->LocaleDecimalSeparator(), ".");  // the system's locale is not ours to change
}

TEST_F(SysInfoTest, EnvironmentRefilledInTheSameList) {
  ScopedEnv a("KORVANTIS_SYSINFO_TEST", "\xD0\x9A\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0");
  // Environment returns a reference to a list held by the info object, converted from UTF-8 to
  // Windows-1251.
  const TLMDSysInfoList& first = info_->Environment();
  EXPECT_NE(std::find(first.begin(), first.end(), "KORVANTIS_SYSINFO_TEST=\xCA\xE0\xF1\xF1\xE0"),
            first.end());
  unsetenv("KORVANTIS_SYSINFO_TEST");
  // Refills the same list, so both references are one object and the unset variable is gone.
  const TLMDSysInfoList& second = info_->Environment();
  EXPECT_EQ(&first, &second);
  for (const std::string& line : second) {
    EXPECT_NE(line.rfind("KORVANTIS_SYSINFO_TEST=", 0), 0u);
  }
}

// The processor's own answers, as the kernel reports them in /proc/cpuinfo.
TEST_F(SysInfoTest, ProcessorInfoAgreesWithTheKernel) {
  std::ifstream in("/proc/cpuinfo");
  std::map<std::string, std::string> cpu;
  std::string line;
  // Only the first processor block is parsed, because the loop stops at the first blank line.
  while (std::getline(in, line) && !line.empty()) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(name.find_last_not_of(" \t") + 1);
    cpu[name] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
  }
  if (cpu.count("vendor_id") == 0) GTEST_SKIP() << "not an x86 processor";
  const TLMDCPUInfoObject* p = info_->ProcessorInfo();
  ASSERT_TRUE(p->ExistCPUInfo());
  EXPECT_EQ(p->IDString(), cpu["vendor_id"]);
  const int family = std::stoi(cpu["cpu family"]);
  // Family is capped at 15 and model kept to its low four bits, matching the base fields of the
  // CPUID signature.
  EXPECT_EQ(p->Family(), family >= 15 ? 15 : family);
  EXPECT_EQ(p->Model(), std::stoi(cpu["model"]) & 0xF);
  EXPECT_EQ(p->Stepping(), std::stoi(cpu["stepping"]));
  // The spaces at both ends let each flag be matched as a whole word.
  const std::string flags = " " + cpu["flags"] + " ";
  auto has = [&](const char* f) { return flags.find(std::string(" ") + f + " ") != flags.npos; };
  EXPECT_EQ(p->FPU(), has("fpu"));
  EXPECT_EQ(p->TimeStampCoutner(), has("tsc"));
  EXPECT_EQ(p->CMP_XCHG_8B(), has("cx8"));
  EXPECT_EQ(p->Cond_MOVE_Instruct(), has("cmov"));
  EXPECT_EQ(p->MMX(), has("mmx"));
  // Only AMD processors report SYSCALL support and a name. Any other vendor must give false and an
  // empty name.
  if (p->IDString() == "AuthenticAMD") {
    EXPECT_EQ(p->SysCallAndSysRet(), has("syscall"));
    EXPECT_NE(p->CPUName().find(cpu["model name"]), std::string::npos);
  } else {
    EXPECT_FALSE(p->SysCallAndSysRet());
    EXPECT_EQ(p->CPUName(), "");
  }
}

}  // namespace

// The real program, run headless with a registry and runtime folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Harness.h"

namespace e2e {

using namespace std::chrono_literals;

inline const std::string kMarker = "KORVANTIS_POS_SERVER";

// The program, run headless with a registry of its own.
class Server {
 public:
  explicit Server(std::map<std::string, std::string> env = {}) {
    env.emplace("KORVANTIS_REGISTRY", registry_.Path());
    env.emplace("XDG_RUNTIME_DIR", registry_.Path());
    env.emplace("KORVANTIS_HOSTNAME", "backoffice");
    env_ = env;
  }
  void SetDataPath(const std::string& path) { SetSetting("Data Path", path); }
  // A text value of the program's settings key.
  void SetSetting(const std::string& name, const std::string& value) {
    Reg({"add", "HKLM\\Software\\Orlanvey\\Korvantis\\Application", "/v", name, "/t", "REG_SZ",
         "/d", value, "/f"});
  }
  void Reg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{BinDir() + "/korvantis-reg"};
    argv.insert(argv.end(), args.begin(), args.end());
    Process reg(argv, env_);
    ASSERT_EQ(reg.Wait(10s), 0) << reg.ReadError(100ms);
  }
  void WriteMachineHive(const std::string& text) {
    registry_.WriteFile("HKEY_LOCAL_MACHINE.reg", text);
  }
  void MakeMachineHiveAFolder() {
    std::filesystem::create_directory(registry_.Path() + "/HKEY_LOCAL_MACHINE.reg");
  }
  // Starts the program and waits until it listens (or gave up trying).
  Process& Start(bool expect_listening = true) {
    process_ = std::make_unique<Process>(
        std::vector<std::string>{BinDir() + "/KorvantisServerService", "--headless"}, env_);
    if (expect_listening) {
      EXPECT_TRUE(WaitForUdpPort(17007, 10s));
    }
    return *process_;
  }
  Process& process() { return *process_; }

 private:
  TempDir registry_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<Process> process_;
};

// The next line of the service log. A machine whose net.core.rmem_max is below what the
// program asks for gets a start-up line about it first; it is passed over.
inline std::optional<std::string> LogLine(Process& p, std::chrono::milliseconds timeout) {
  auto line = p.ReadLine(timeout);
  if (line && line->starts_with("Port 17007 receives bursts")) line = p.ReadLine(timeout);
  return line;
}

}  // namespace e2e

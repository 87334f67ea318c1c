// The package as installed: its program, started headless from the unpacked root the
// way its unit starts it, tells the service manager it is ready, is found by the
// package's korvantis-discover and ends on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/Harness.h"

using namespace std::chrono_literals;

namespace {

// The unpacked package (set by the test runner).
std::string Root() {
  const char* root = std::getenv("KORVANTIS_PACKAGE_ROOT");
  return root ? root : "";
}

// A datagram socket where NOTIFY_SOCKET points, as systemd keeps one for a unit of
// Type=notify.
class FakeServiceManager {
 public:
  explicit FakeServiceManager(const std::string& dir) : path_(dir + "/notify") {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // A program that never reports leaves the test failing, not hanging.
    timeval limit{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~FakeServiceManager() { ::close(fd_); }
  FakeServiceManager(const FakeServiceManager&) = delete;
  FakeServiceManager& operator=(const FakeServiceManager&) = delete;

  bool Bound() const { return bound_; }
  const std::string& Path() const { return path_; }
  std::optional<std::string> Next() const {
    char buffer[256];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(InstalledPackage, TheServiceReportsReadyIsFoundByTheStationsToolAndEndsOnRequest) {
  const std::string bin = Root() + "/usr/bin";
  ASSERT_TRUE(std::filesystem::exists(bin + "/KorvantisServerService")) << Root();
  TempDir dir;
  FakeServiceManager manager(dir.Path());
  ASSERT_TRUE(manager.Bound());
  const std::map<std::string, std::string> env{{"KORVANTIS_REGISTRY", dir.Path()},
                                               {"XDG_RUNTIME_DIR", dir.Path()},
                                               {"KORVANTIS_HOSTNAME", "backoffice"},
                                               {"NOTIFY_SOCKET", manager.Path()}};

  Process reg({bin + "/korvantis-reg", "add", "HKLM\\Software\\Orlanvey\\Korvantis\\Application",
               "/v", "Data Path", "/d", "D:\\PosData\\Main Store", "/f"},
              env);
  ASSERT_EQ(reg.Wait(10s), 0) << reg.ReadError(100ms);

  Process server({bin + "/KorvantisServerService", "--headless"}, env);
  ASSERT_EQ(manager.Next(), "READY=1") << server.ReadError(100ms);
  // Ready means answering: no waiting for the port.
  EXPECT_TRUE(UdpPortBound(17007));

  Process discover({bin + "/korvantis-discover", "--timeout", "3000", "127.0.0.1"}, {});
  EXPECT_EQ(discover.ReadLine(10s), "127.0.0.1\t127.0.0.1\tBACKOFFICE\tD:\\PosData\\Main Store");
  EXPECT_EQ(discover.Wait(10s), 0);

  server.Signal(SIGTERM);
  EXPECT_EQ(manager.Next(), "STOPPING=1");
  EXPECT_EQ(server.Wait(10s), 0) << server.ReadError(100ms);
}

}  // namespace

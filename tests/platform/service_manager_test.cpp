// The readiness notices as a service manager receives them: datagrams on the socket
// that NOTIFY_SOCKET names.
#include "platform/ServiceManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "tests/support/ScopedEnv.h"

namespace {

// A datagram socket bound where NOTIFY_SOCKET points, as systemd keeps one.
class FakeServiceManager {
 public:
  FakeServiceManager() {
    char pattern[] = "/tmp/korvantis-notify-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    path_ = dir_ + "/notify";
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~FakeServiceManager() {
    ::close(fd_);
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  FakeServiceManager(const FakeServiceManager&) = delete;
  FakeServiceManager& operator=(const FakeServiceManager&) = delete;

  bool Bound() const { return bound_; }
  const std::string& Path() const { return path_; }
  // A notice already sent, if any: sending completes before the call returns.
  std::optional<std::string> Received() const {
    char buffer[256];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
  }

 private:
  std::string dir_, path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST(ServiceManager, ReadyAndStoppingReachTheManagersSocket) {
  FakeServiceManager manager;
  ASSERT_TRUE(manager.Bound());
  ScopedEnv socket("NOTIFY_SOCKET", manager.Path().c_str());

  NotifyServiceReady();
  EXPECT_EQ(manager.Received(), "READY=1");
  NotifyServiceStopping();
  EXPECT_EQ(manager.Received(), "STOPPING=1");
  EXPECT_EQ(manager.Received(), std::nullopt);
}

}  // namespace

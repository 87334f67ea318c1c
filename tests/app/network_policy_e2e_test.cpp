// Who gets an answer, and from which address: the program headless in this test's network
// namespace, the stations in a second one joined to it by a veth pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/HeadlessServer.h"
#include "tests/support/Harness.h"

namespace {

using namespace std::chrono_literals;
using e2e::kMarker;
using e2e::LogLine;
using e2e::Server;

std::string Tool(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return name;
}

void RunTool(std::vector<std::string> argv) {
  argv[0] = Tool(argv[0]);
  Process p(argv, {});
  ASSERT_EQ(p.Wait(10s), 0) << argv[0] << " " << argv[1] << ": " << p.ReadError(100ms);
}

std::string NetNamespaceOf(const std::string& pid) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + pid + "/ns/net", ec).string();
}

// The server's side: srv0 with 10.88.0.1/24 and the secondary 10.88.0.2, routes to the
// stations' other networks, none to 203.0.113.0/24. The station's side: sta0 with
// 10.88.0.5 (on the server's network), 172.20.0.5 (a private range routed to the
// server), 198.51.100.7 (public, routed) and 203.0.113.9 (public, no way back).
class NetworkPolicy : public ::testing::Test {
 protected:
  void SetUp() override {
    holder_ = std::make_unique<Process>(
        std::vector<std::string>{Tool("unshare"), "-n", Tool("sleep"), "600"},
        std::map<std::string, std::string>{});
    pid_ = std::to_string(holder_->Pid());
    for (int i = 0; i < 500 && NetNamespaceOf(pid_) == NetNamespaceOf("self"); ++i)
      std::this_thread::sleep_for(10ms);
    ASSERT_NE(NetNamespaceOf(pid_), NetNamespaceOf("self")) << "no second network namespace";
    RunTool({"ip", "link", "add", "srv0", "type", "veth", "peer", "name", "sta0", "netns", pid_});
    RunTool({"ip", "addr", "add", "10.88.0.1/24", "dev", "srv0"});
    RunTool({"ip", "addr", "add", "10.88.0.2/24", "dev", "srv0"});
    RunTool({"ip", "link", "set", "srv0", "up"});
    RunTool({"ip", "route", "add", "172.20.0.0/24", "dev", "srv0"});
    RunTool({"ip", "route", "add", "198.51.100.0/24", "dev", "srv0"});
    for (const char* a : {"10.88.0.5/24", "172.20.0.5/24", "198.51.100.7/24", "203.0.113.9/24"})
      Station({"ip", "addr", "add", a, "dev", "sta0"});
    Station({"ip", "link", "set", "sta0", "up"});
    Station({"ip", "link", "set", "lo", "up"});
    ns_fd_ = open(("/proc/" + pid_ + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ns_fd_, 0);
  }
  void TearDown() override {
    if (ns_fd_ >= 0) close(ns_fd_);
    holder_.reset();
  }

  // Runs a tool in the station's namespace.
  void Station(std::vector<std::string> argv) {
    argv[0] = Tool(argv[0]);
    argv.insert(argv.begin(), {"nsenter", "-t", pid_, "-n"});
    RunTool(argv);
  }

  // A station's socket at ADDRESS:17008, made in the station's namespace (a socket stays
  // in the namespace it was made in, whichever thread uses it).
  std::unique_ptr<UdpPeer> StationPeer(const std::string& address) {
    std::unique_ptr<UdpPeer> peer;
    std::thread([&] {
      if (setns(ns_fd_, CLONE_NEWNET) != 0) return;
      peer = std::make_unique<UdpPeer>(17008, address);
    }).join();
    EXPECT_TRUE(peer) << "no socket in the station's namespace";
    return peer;
  }

  // Sends the request from each source to its server address; the address each reply
  // came from, or "" when none came.
  std::vector<std::string> Ask(const std::vector<std::pair<std::string, std::string>>& asks) {
    std::vector<std::string> from;
    for (const auto& [source, server] : asks) {
      auto peer = StationPeer(source);
      if (!peer) return from;
      peer->SendTo(kMarker, 17007, server);
      auto reply = peer->Receive(1500ms);
      from.push_back(reply ? reply->from_address : "");
    }
    return from;
  }

  void AllowNetworks(Server& server, const std::string& list) {
    server.SetSetting("Allowed Networks", list);
  }

  std::unique_ptr<Process> holder_;
  std::string pid_;
  int ns_fd_ = -1;
};

TEST_F(NetworkPolicy, StationsOfTheServersNetworksAndPrivateRangesAreAnsweredPublicOnesAreNot) {
  Server server;
  Process& p = server.Start();
  const std::vector<std::string> from = Ask({
      {"10.88.0.5", "10.88.0.1"},
      {"10.88.0.5", "10.88.0.2"},  // the secondary address answers as itself
      {"172.20.0.5", "10.88.0.1"},
      {"198.51.100.7", "10.88.0.1"},
      {"203.0.113.9", "10.88.0.2"},
  });
  EXPECT_EQ(from, (std::vector<std::string>{"10.88.0.1", "10.88.0.2", "10.88.0.1", "", ""}));
  EXPECT_EQ(LogLine(p, 5s), "10.88.0.5 (BACKOFFICE) - KORVANTIS_POS_SERVER");
  EXPECT_EQ(LogLine(p, 5s), "10.88.0.5 (BACKOFFICE) - KORVANTIS_POS_SERVER");
  EXPECT_EQ(LogLine(p, 5s), "172.20.0.5 (BACKOFFICE) - KORVANTIS_POS_SERVER");
  // The first refusal is summed up within a second, the next ones a minute later.
  EXPECT_EQ(LogLine(p, 5s),
            "1 request not answered: 1 from outside the allowed networks (latest 198.51.100.7)");
}

TEST_F(NetworkPolicy, ABroadcastIsAnsweredFromTheAddressOfTheInterfaceItArrivedOn) {
  Server server;
  server.Start();
  Process discover({Tool("nsenter"), "-t", pid_, "-n", BinDir() + "/korvantis-discover",
                    "--timeout", "1500", "10.88.0.255"},
                   {});
  EXPECT_EQ(discover.Wait(10s), 0) << discover.ReadError(100ms);
  const std::optional<std::string> line = discover.ReadLine(1s);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->starts_with("10.88.0.1\t10.88.0.5\tBACKOFFICE\t")) << *line;
}

TEST_F(NetworkPolicy, TheSettingReplacesTheDefaultNetworksOrAllowsAny) {
  struct Case {
    const char* setting;
    std::vector<std::string> from;  // for 10.88.0.5, 172.20.0.5, 198.51.100.7
  } cases[] = {
      {"198.51.100.0/24, 10.88.0.5", {"10.88.0.1", "", "10.88.0.1"}},
      {"*", {"10.88.0.1", "10.88.0.1", "10.88.0.1"}},
  };
  for (const Case& c : cases) {
    Server server;
    AllowNetworks(server, c.setting);
    Process& p = server.Start();
    EXPECT_EQ(Ask({{"10.88.0.5", "10.88.0.1"},
                   {"172.20.0.5", "10.88.0.1"},
                   {"198.51.100.7", "10.88.0.1"}}),
              c.from)
        << c.setting;
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(5s), 0);
  }
}

TEST_F(NetworkPolicy, AReplyWithNoWayBackIsReportedOnTheLogAndStandardError) {
  Server server;
  AllowNetworks(server, "*");
  Process& p = server.Start();
  EXPECT_EQ(Ask({{"203.0.113.9", "10.88.0.1"}}), std::vector<std::string>{""});
  EXPECT_EQ(LogLine(p, 5s), "203.0.113.9 (BACKOFFICE) - KORVANTIS_POS_SERVER");
  const std::string line =
      "Reply to 203.0.113.9 not sent: Socket Error # 10051 Network is unreachable.";
  EXPECT_EQ(LogLine(p, 5s), line);
  EXPECT_NE(p.ReadError(5s).find(line + "\n"), std::string::npos);
}

TEST_F(NetworkPolicy, ARequesterPastItsReplyBudgetIsCutOffAndCounted) {
  Server server;
  Process& p = server.Start();
  auto station = StationPeer("10.88.0.5");
  ASSERT_TRUE(station);
  constexpr int kSent = 100;
  for (int i = 0; i < kSent; ++i) station->SendTo(kMarker, 17007, "10.88.0.1");
  int replies = 0;
  while (station->Receive(1s)) ++replies;
  // 30 at once, and 10 a second regained while the burst is read.
  EXPECT_GE(replies, 30);
  EXPECT_LE(replies, 40);
  std::optional<std::string> line;
  for (int i = 0; i < replies + 1; ++i) line = LogLine(p, 5s);
  EXPECT_EQ(line, std::to_string(kSent - replies) +
                      " requests not answered: " + std::to_string(kSent - replies) +
                      " over the reply limit of 30 at once and 10 a second per address "
                      "(latest 10.88.0.5)");
}

}  // namespace

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/Harness.h"

using namespace std::chrono_literals;

namespace {

const std::string kMarker = "KORVANTIS_POS_SERVER";
const std::string kUnknown = "(Unknown/\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xEE)";

// The program, run headless with a registry of its own.
class Server {
 public:
  explicit Server(std::map<std::string, std::string> env = {}) {
    env.emplace("KORVANTIS_REGISTRY", registry_.Path());
    env.emplace("XDG_RUNTIME_DIR", registry_.Path());
    env.emplace("KORVANTIS_HOSTNAME", "backoffice");
    env_ = env;
  }
  void SetDataPath(const std::string& path) {
    Reg({"add", "HKLM\\Software\\Orlanvey\\Korvantis\\Application", "/v", "Data Path", "/t",
         "REG_SZ", "/d", path, "/f"});
  }
  void Reg(const std::vector<std::string>& args) {
    std::vector<std::string> argv{BinDir() + "/korvantis-reg"};
    argv.insert(argv.end(), args.begin(), args.end());
    Process reg(argv, env_);
    ASSERT_EQ(reg.Wait(10s), 0) << reg.ReadError(100ms);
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

std::string Padded(const std::string& text) {
  return text + std::string(500 - text.size(), '\0');
}

TEST(Discovery, AnswersTheMarkerWithTheReplyAndLogsTheRequest) {
  Server server;
  server.SetDataPath("D:\\PosData\\Main Store");
  Process& p = server.Start();
  UdpPeer station(17008);
  station.SendTo(kMarker, 17007);
  auto reply = station.Receive(5s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->data,
            Padded("KORVANTIS_POS_SERVER_FOUND_127.0.0.1*BACKOFFICE**D:\\PosData\\Main Store***"));
  EXPECT_EQ(reply->from_port, 17007);
  EXPECT_EQ(p.ReadLine(5s), "127.0.0.1 (BACKOFFICE) - KORVANTIS_POS_SERVER");
}

// Each case is followed by a plain request: the next reply and log line tell whether the
// case itself was answered.
TEST(Discovery, FindsTheMarkerAnywhereByteForByte) {
  struct Case {
    std::string datagram;
    bool answered;
    std::string logged;  // as the log shows it
  } cases[] = {
      {"Hello KORVANTIS_POS_SERVER1", true, "Hello KORVANTIS_POS_SERVER1"},
      {"korvantis_pos_server", false, ""},
      {"KORVANTIS_POS_SERVEX", false, ""},
      {std::string("\0\0xKORVANTIS_POS_SERVER", 23), true, "\\x00\\x00xKORVANTIS_POS_SERVER"},
      {"KORVANTIS_POS_", false, ""},
      {"SERVER", false, ""},
      {"KORVANTIS_POS_SERVER_FOUND_10.0.0.9*OTHER**X:\\***", true,
       "KORVANTIS_POS_SERVER_FOUND_10.0.0.9*OTHER**X:\\***"},
      {"", false, ""},
  };
  Server server;
  Process& p = server.Start();
  UdpPeer station(17008);
  for (const auto& c : cases) {
    station.SendTo(c.datagram, 17007);
    station.SendTo("SENTINEL " + kMarker, 17007);
    if (c.answered) {
      EXPECT_EQ(p.ReadLine(5s), "127.0.0.1 (BACKOFFICE) - " + c.logged);
      ASSERT_TRUE(station.Receive(5s));
    }
    EXPECT_EQ(p.ReadLine(5s), "127.0.0.1 (BACKOFFICE) - SENTINEL " + kMarker);
    auto sentinel = station.Receive(5s);
    ASSERT_TRUE(sentinel);
    EXPECT_EQ(sentinel->data.substr(0, 27), "KORVANTIS_POS_SERVER_FOUND_");
  }
}

TEST(Discovery, EveryRequestGetsItsOwnReplyAtPort17008WhateverItsSourcePort) {
  Server server;
  server.SetDataPath("");
  Process& p = server.Start();
  UdpPeer station(17008);
  UdpPeer requester(40000);
  for (int i = 0; i < 3; ++i) requester.SendTo(kMarker, 17007);
  for (int i = 0; i < 3; ++i) {
    auto reply = station.Receive(5s);
    ASSERT_TRUE(reply) << i;
    EXPECT_EQ(reply->from_port, 17007);
    // An empty data path: five "*" in a row after the computer name.
    EXPECT_EQ(reply->data, Padded("KORVANTIS_POS_SERVER_FOUND_127.0.0.1*BACKOFFICE*****"));
    EXPECT_EQ(p.ReadLine(5s), "127.0.0.1 (BACKOFFICE) - KORVANTIS_POS_SERVER");
  }
  EXPECT_FALSE(requester.Receive(200ms)) << "the source port is not answered";
}

TEST(Discovery, ALongestReplyFillsAll500BytesWithoutAZero) {
  // A 16-character host name has no NetBIOS form: the 20-byte fallback text stands in.
  Server server(std::map<std::string, std::string>{{"KORVANTIS_HOSTNAME", "sixteen-chars-xx"}});
  server.SetDataPath(std::string(432, 'p'));
  Process& p = server.Start();
  const std::string addr = "127.100.100.100";  // 15 bytes
  UdpPeer station(17008, addr);
  station.SendTo(kMarker, 17007);
  auto reply = station.Receive(5s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->data, "KORVANTIS_POS_SERVER_FOUND_" + addr + "*" + kUnknown + "**" +
                             std::string(432, 'p') + "***");
  EXPECT_EQ(reply->data.size(), 500u);
  EXPECT_EQ(reply->data.find('\0'), std::string::npos);
  EXPECT_TRUE(p.ReadLine(5s));
}

TEST(Discovery, AReplyThatWouldNotFitIsNotSentAndSaysSo) {
  Server server;
  server.SetDataPath(std::string(460, 'p'));
  Process& p = server.Start();
  UdpPeer station(17008);
  station.SendTo(kMarker, 17007);
  EXPECT_EQ(p.ReadLine(5s), "127.0.0.1 (BACKOFFICE) - KORVANTIS_POS_SERVER");
  EXPECT_EQ(p.ReadLine(5s), "Reply to 127.0.0.1 not sent: 512 bytes do not fit in 500");
  EXPECT_FALSE(station.Receive(300ms));
}

TEST(Discovery, WithoutTheSettingTheDefaultDataPathIsAnnounced) {
  Server server;
  server.Start();
  UdpPeer station(17008);
  station.SendTo(kMarker, 17007);
  auto reply = station.Receive(5s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->data, Padded("KORVANTIS_POS_SERVER_FOUND_127.0.0.1*BACKOFFICE**"
                                "C:\\Program Files\\Korvantis\\Data\\New Company***"));
}

TEST(Startup, ABusyPortIsReportedAndTheProgramRunsOnWithoutAnswering) {
  UdpPeer blocker(17007, "0.0.0.0");
  Server server;
  Process& p = server.Start(false);
  EXPECT_NE(
      p.ReadError(10s).find(
          "Korvantisserverservice: Could not bind socket. Address and port are already in use."),
      std::string::npos);
  UdpPeer station(17008);
  station.SendTo(kMarker, 17007);
  EXPECT_TRUE(blocker.Receive(2s)) << "the request reaches the port's holder";
  EXPECT_FALSE(station.Receive(300ms));
  EXPECT_TRUE(p.Running());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(5s), 0);
}

TEST(Shutdown, SigtermDuringAFloodEndsWithinASecondAndFreesThePort) {
  Server server;
  Process& p = server.Start();
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    UdpPeer requester(0);
    for (int i = 0; flooding && i < 2000000; ++i) requester.SendTo(kMarker, 17007);
  });
  UdpPeer station(17008);
  bool answering = station.Receive(5s).has_value();
  auto start = std::chrono::steady_clock::now();
  p.Signal(SIGTERM);
  int status = p.Wait(5s);
  auto took = std::chrono::steady_clock::now() - start;
  flooding = false;
  flood.join();
  EXPECT_TRUE(answering);
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, 1500ms);
  EXPECT_FALSE(UdpPortBound(17007));
}

}  // namespace

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/HeadlessServer.h"
#include "tests/support/Harness.h"

using namespace std::chrono_literals;

namespace {

using e2e::kMarker;
using e2e::LogLine;
using e2e::Server;
const std::string kUnknown = "(Unknown/\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xEE)";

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
  EXPECT_EQ(LogLine(p, 5s), "127.0.0.1 (BACKOFFICE) - KORVANTIS_POS_SERVER");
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
      // A long request is logged with its first 256 bytes and its size.
      {kMarker + std::string(8192 - kMarker.size(), 'x'), true,
       kMarker + std::string(256 - kMarker.size(), 'x') + "... [8192 bytes]"},
  };
  Server server;
  Process& p = server.Start();
  UdpPeer station(17008);
  for (const auto& c : cases) {
    station.SendTo(c.datagram, 17007);
    station.SendTo("SENTINEL " + kMarker, 17007);
    if (c.answered) {
      EXPECT_EQ(LogLine(p, 5s), "127.0.0.1 (BACKOFFICE) - " + c.logged);
      ASSERT_TRUE(station.Receive(5s));
    }
    EXPECT_EQ(LogLine(p, 5s), "127.0.0.1 (BACKOFFICE) - SENTINEL " + kMarker);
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
    EXPECT_EQ(LogLine(p, 5s), "127.0.0.1 (BACKOFFICE) - KORVANTIS_POS_SERVER");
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
  EXPECT_TRUE(LogLine(p, 5s));
}

TEST(Discovery, AReplyThatWouldNotFitIsNotSentAndSaysSo) {
  Server server;
  server.SetDataPath(std::string(460, 'p'));
  Process& p = server.Start();
  UdpPeer station(17008);
  station.SendTo(kMarker, 17007);
  EXPECT_EQ(LogLine(p, 5s), "127.0.0.1 (BACKOFFICE) - KORVANTIS_POS_SERVER");
  EXPECT_EQ(LogLine(p, 5s), "Reply to 127.0.0.1 not sent: 512 bytes do not fit in 500");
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

// A service manager sees a start that failed and restarts the service; a deaf copy
// that runs on would pass for working.
TEST(Startup, AFailedStartPrintsItsMessageAndEndsWithTheStatusThatNamesIt) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Application]\n";
  struct Case {
    const char* what;
    std::string hive;  // HKEY_LOCAL_MACHINE.reg; empty: none
    bool port_busy;
    int status;
    std::string message;
  } cases[] = {
      {"busy port", "", true, 3,
       "Korvantisserverservice: Could not bind socket. Address and port are already in use."},
      {"damaged hive", "REGEDIT4\n\n" + key + "\"Data Path\"=D:\\Shop\n", false, 4,
       "Damaged registry file"},
      {"data path of the wrong type", "REGEDIT4\n\n" + key + "\"Data Path\"=dword:00000001\n",
       false, 4, "Data Path"},
      {"hive that is a folder", "folder", false, 4, "HKEY_LOCAL_MACHINE.reg: Is a directory"},
      {"networks that are none",
       "REGEDIT4\n\n" + key + "\"Allowed Networks\"=\"10.0.0.0/8, 300.1.2.3\"\n", false, 4,
       "The setting \"Allowed Networks\" is not valid: \"300.1.2.3\" is neither a network "
       "such as 192.0.2.0/24, an address nor *"},
  };
  for (const Case& c : cases) {
    std::optional<UdpPeer> blocker;
    if (c.port_busy) blocker.emplace(17007, "0.0.0.0");
    Server server;
    if (c.hive == "folder")
      server.MakeMachineHiveAFolder();
    else if (!c.hive.empty())
      server.WriteMachineHive(c.hive);
    Process& p = server.Start(false);
    EXPECT_EQ(p.Wait(10s), c.status) << c.what;
    EXPECT_NE(p.ReadError(1s).find(c.message), std::string::npos) << c.what;
  }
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

// Numbered requests, each long enough that a few hundred log lines fill a pipe.
std::string Numbered(int i) {
  return kMarker + " " + std::to_string(i) + " " + std::string(300, 'n');
}

// The number in a logged numbered request, or -1 for another line.
int NumberOf(const std::string& line) {
  const std::string head = "127.0.0.1 (BACKOFFICE) - " + kMarker + " ";
  if (!line.starts_with(head)) return -1;
  return std::stoi(line.substr(head.size()));
}

// Sends the numbered requests one at a time, each after the reply to the one before;
// the number answered.
int AskOneByOne(int count) {
  UdpPeer station(17008);
  int answered = 0;
  for (int i = 0; i < count; ++i) {
    station.SendTo(Numbered(i), 17007);
    if (!station.Receive(5s)) break;
    ++answered;
  }
  return answered;
}

// Whatever the reader of standard output does, every request is answered and SIGTERM
// ends the program normally.
TEST(Log, AStalledOrGoneReaderStopsNoAnswerAndSigtermStillEndsTheProgram) {
  const struct {
    const char* reader;
    bool close;
  } cases[] = {
      // the pipe fills up after a few hundred lines, the log's queue soon after
      {"stops reading", false},
      {"has gone: a write would raise SIGPIPE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    Server server;
    Process& p = server.Start();
    if (c.close) p.CloseOutput();
    EXPECT_EQ(AskOneByOne(6000), 6000);
    EXPECT_TRUE(p.Running());
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(10s), 0);
  }
}

TEST(Log, AReaderThatFellBehindGetsEveryLineInOrderOrTheCountOfThoseDropped) {
  Server server;
  Process& p = server.Start();
  ASSERT_EQ(AskOneByOne(6000), 6000);  // while nobody reads
  int expected = 0, dropped_lines = 0, reports = 0;
  while (auto line = LogLine(p, 2s)) {
    const int n = NumberOf(*line);
    if (n >= 0) {
      EXPECT_EQ(n, expected) << "one line per request, in arrival order";
      expected = n + 1;
      continue;
    }
    int dropped = 0;
    ASSERT_EQ(std::sscanf(line->c_str(), "(%d lines dropped: ", &dropped), 1) << *line;
    dropped_lines += dropped;
    expected += dropped;
    ++reports;
  }
  EXPECT_EQ(expected, 6000);
  EXPECT_GT(dropped_lines, 0);
  EXPECT_EQ(reports, 1) << "the drops of one stall are told in one line";
}

TEST(Log, ABurstIsLoggedInArrivalOrderOneLinePerAnsweredRequest) {
  Server server;
  Process& p = server.Start();
  UdpPeer station(17008);
  UdpPeer requester(0);
  const int burst = 2000;
  for (int i = 0; i < burst; ++i) requester.SendTo(Numbered(i), 17007);
  int answered = 0;
  while (station.Receive(1s)) ++answered;
  std::vector<int> logged;
  while (auto line = LogLine(p, 1s)) logged.push_back(NumberOf(*line));
  // The station's own buffer may lose replies of a burst it does not read in time; the
  // program's log has a line for each reply that came and for no request twice.
  ASSERT_GT(answered, 0);
  EXPECT_GE(static_cast<int>(logged.size()), answered);
  EXPECT_LE(static_cast<int>(logged.size()), burst);
  EXPECT_TRUE(std::is_sorted(logged.begin(), logged.end()));
  EXPECT_EQ(std::set<int>(logged.begin(), logged.end()).size(), logged.size());
  EXPECT_GE(logged.front(), 0);
}

}  // namespace

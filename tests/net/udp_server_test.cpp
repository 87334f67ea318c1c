// The UDP server against real sockets on loopback: delivery to the main thread, bindings,
// port ranges, opening, closing and the failures a user sees.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "net/IdStackConsts.h"
#include "net/IdStackWindows.h"
#include "net/IdUDPServer.h"
#include "net/IdWinsock2.h"
#include "tests/support/Harness.h"

namespace {

using namespace std::chrono_literals;

// One OnUDPRead call as the handler saw it, copied out under the fixture's mutex so the test
// thread can check it after the handler has returned. position_before_read is taken before
// ReadBuffer moves the stream.
struct Delivery {
  std::string bytes;
  int64_t position_before_read;
  std::string peer_address;
  int peer_port;
  int binding_port;
  bool on_main_thread;
};

// Each test gets a fresh server owned by owner_. Its handler appends a Delivery and then runs the
// test's optional handler_. deliveries_ is guarded by mutex_ because with threaded events the
// handler runs on the listener thread while the test thread reads through Count and At.
class UDPServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = TComponent::Create<TIdUDPServer>(&owner_);
    // The record is pushed and the lock released before handler_ runs, because test handlers call
    // At and Count, which take the same non-recursive mutex again; handler_ therefore always finds
    // its own datagram last in deliveries_.
    server_->OnUDPRead = [this](TObject* sender, TStream* data, TIdSocketHandle* binding) {
      EXPECT_EQ(sender, server_);
      Delivery d;
      d.position_before_read = data->Position();
      // Sized to the whole stream so ReadBuffer writes straight into the string; an empty datagram
      // gives Size 0, an empty string and a zero-byte read.
      d.bytes.resize(static_cast<size_t>(data->Size()));
      data->ReadBuffer(d.bytes.data(), data->Size());
      d.peer_address = binding->PeerAddress();
      d.peer_port = binding->PeerPortNumber();
      d.binding_port = binding->Port();
      d.on_main_thread = IsMainThread();
      {
        std::lock_guard lock(mutex_);
        deliveries_.push_back(d);
      }
      if (handler_) handler_(binding);
    };
  }

  // One binding on 127.0.0.1 with a port of the system's choice; returns that port.
  int OpenOnLoopback() {
    // The port stays 0, so the system picks one at opening and Port() afterwards reports the
    // chosen port.
    TIdSocketHandle* b = server_->Bindings()->AddBinding();
    b->SetIP("127.0.0.1");
    server_->SetActive(true);
    return server_->Bindings()->Items(0)->Port();
  }

  size_t Count() {
    std::lock_guard lock(mutex_);
    return deliveries_.size();
  }
  // Returns a copy, so the caller holds nothing inside a vector the listener may grow and
  // reallocate meanwhile.
  Delivery At(size_t i) {
    std::lock_guard lock(mutex_);
    return deliveries_.at(i);
  }
  // Runs main-thread work through pump_ until n records exist, so deliveries handed to the main
  // thread actually happen; false when Until gives up first.
  bool WaitForDeliveries(size_t n) {
    return pump_.Until([&] { return Count() >= n; });
  }

  nettest::MainThreadPump pump_;
  TComponent owner_{nullptr};
  TIdUDPServer* server_ = nullptr;
  std::function<void(TIdSocketHandle*)> handler_;
  std::mutex mutex_;
  std::vector<Delivery> deliveries_;
};

// Four datagrams go out and three must arrive: 8192 bytes whole, the 8193-byte one not at all, and
// the empty one as an empty stream.
TEST_F(UDPServerTest, DeliversWholeDatagramsOnTheMainThreadAndDropsOversizedOnes) {
  const int port = OpenOnLoopback();
  ASSERT_NE(port, 0);
  UdpPeer peer(0);
  std::string full(8192, '\0');
  // Each byte is i*7 cut to a char, so a shifted, repeated or lost byte breaks the comparison
  // where a constant fill would not.
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<char>(i * 7);
  peer.SendTo(full, port);
  peer.SendTo(std::string(8193, 'z'), port);
  peer.SendTo("after", port);
  peer.SendTo("", port);

  ASSERT_TRUE(WaitForDeliveries(3));
  // The sleep and a 100 ms pump whose predicate is never true give the oversized datagram time to
  // be delivered if it were going to be; the pump's result can only be false and is ignored.
  std::this_thread::sleep_for(50ms);
  pump_.Until([] { return false; }, 100ms);
  ASSERT_EQ(Count(), 3u);  // the 8193-byte datagram never reached the handler
  EXPECT_EQ(At(0).bytes, full);
  EXPECT_EQ(At(1).bytes, "after");
  EXPECT_EQ(At(2).bytes, "");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(At(i).position_before_read, 0);
    EXPECT_TRUE(At(i).on_main_thread);
    EXPECT_EQ(At(i).peer_address, "127.0.0.1");
    EXPECT_EQ(At(i).peer_port, peer.Port());
  }
}

TEST_F(UDPServerTest, WhatWaitsIsHandedOverTogetherAndDeliveredInArrivalOrderEachWithItsSender) {
  const int port = OpenOnLoopback();
  UdpPeer a(0), b(0);
  // Counted before sending, so the difference below counts only the hand-overs these 50 datagrams
  // cause.
  const int seen = pump_.Wakeups();
  // The main thread runs nothing meanwhile: the listener, waiting for its first
  // hand-over, finds all the rest waiting at once.
  for (int i = 0; i < 50; ++i) (i % 2 ? b : a).SendTo(std::to_string(i), port);
  ASSERT_TRUE(WaitForDeliveries(50));
  // At most two hand-overs: one may carry the first datagram alone, the other everything that
  // queued behind it while the main thread was not pumping.
  EXPECT_LE(pump_.Wakeups() - seen, 2);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(At(i).bytes, std::to_string(i));
    // Even numbers came from a and odd from b, so each record must carry the port of the peer that
    // sent that number.
    EXPECT_EQ(At(i).peer_port, (i % 2 ? b : a).Port());
    EXPECT_TRUE(At(i).on_main_thread);
  }
}

TEST_F(UDPServerTest, AFailingHandlerDoesNotStopTheNextAndRepliesLeaveFromTheBoundPort) {
  // Reads the record just pushed for this datagram. "fail" throws a library Exception and "raw" an
  // int; the server must survive both and still answer "hello".
  handler_ = [this](TIdSocketHandle* binding) {
    const std::string text = At(Count() - 1).bytes;
    if (text == "fail") throw Exception("handler failed");
    if (text == "raw") throw 42;  // not even one of ours
    const std::string reply = "re:" + text;
    binding->SendDatagram(binding->PeerAddress(), binding->PeerPortNumber(), reply.data(),
                          static_cast<int>(reply.size()));
  };
  const int port = OpenOnLoopback();
  UdpPeer peer(0);
  peer.SendTo("fail", port);
  peer.SendTo("raw", port);
  peer.SendTo("hello", port);
  ASSERT_TRUE(WaitForDeliveries(3));
  auto reply = peer.Receive(2s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->data, "re:hello");
  // The reply leaves through the binding's own socket, so its source port is the port the request
  // was sent to.
  EXPECT_EQ(reply->from_port, port);
  EXPECT_TRUE(server_->Active());
  EXPECT_EQ(server_->Binding(), server_->Bindings()->Items(0));
}

TEST_F(UDPServerTest, AReplyCanLeaveFromTheAddressItsRequestWasSentTo) {
  // Every 127/8 address is this machine's: a request to 127.0.0.7 must not be answered
  // from 127.0.0.1, the address the system would pick for the way back.
  auto sent_to = std::make_shared<std::vector<TIdPacketInfo>>();
  // The vector is held by shared_ptr and captured by value, so the handler_ kept in the fixture
  // keeps it alive after this test body returns. A default TIdPacketInfo leaves the source address
  // to the system; PeerSentTo reuses the address the request arrived on.
  handler_ = [this, sent_to](TIdSocketHandle* binding) {
    sent_to->push_back(binding->PeerSentTo());
    const bool from_request = At(Count() - 1).bytes == "from request";
    binding->SendDatagram(binding->PeerAddress(), binding->PeerPortNumber(), "re", 2,
                          from_request ? binding->PeerSentTo() : TIdPacketInfo{});
  };
  TIdSocketHandle* b = server_->Bindings()->AddBinding();
  b->SetIP("0.0.0.0");
  server_->SetActive(true);
  const int port = b->Port();
  UdpPeer peer(0);
  size_t n = 0;
  for (const char* how : {"from request", "plain"}) {
    peer.SendTo(how, port, "127.0.0.7");
    // n grows by one per pass, so each round waits for its own delivery before reading the reply.
    ASSERT_TRUE(WaitForDeliveries(++n));
    auto reply = peer.Receive(2s);
    ASSERT_TRUE(reply) << how;
    EXPECT_EQ(reply->from_address, std::string(how) == "plain" ? "127.0.0.1" : "127.0.0.7") << how;
  }
  ASSERT_EQ(sent_to->size(), 2u);
  EXPECT_EQ(sent_to->at(0).LocalIP, "127.0.0.7");
  EXPECT_GT(sent_to->at(0).InterfaceIndex, 0);
}

TEST_F(UDPServerTest, ThreadedEventRunsTheHandlerOnTheListenerThread) {
  // The handler now runs on the listener thread; the loop below only sleeps, up to 300 × 10 ms = 3
  // s, so the delivery can come from nowhere but the listener.
  server_->SetThreadedEvent(true);
  const int port = OpenOnLoopback();
  UdpPeer peer(0);
  peer.SendTo("t", port);
  for (int i = 0; i < 300 && Count() == 0; ++i) std::this_thread::sleep_for(10ms);  // no pumping
  ASSERT_EQ(Count(), 1u);
  EXPECT_FALSE(At(0).on_main_thread);
  EXPECT_EQ(At(0).bytes, "t");
}

TEST_F(UDPServerTest, EachDatagramNamesTheBindingThatReceivedIt) {
  // Both bindings ask for port 0, so they get two different system-chosen ports; the datagram goes
  // to the second only.
  for (int i = 0; i < 2; ++i) server_->Bindings()->AddBinding()->SetIP("127.0.0.1");
  server_->SetActive(true);
  const int second = server_->Bindings()->Items(1)->Port();
  ASSERT_NE(second, server_->Bindings()->Items(0)->Port());
  UdpPeer peer(0);
  peer.SendTo("2", second);
  ASSERT_TRUE(WaitForDeliveries(1));
  EXPECT_EQ(At(0).binding_port, second);
  EXPECT_EQ(server_->Binding(), server_->Bindings()->Items(1));
}

TEST_F(UDPServerTest, TwoBindingsOnOnePortLeaveTheServerClosed) {
  // Both bindings ask for one fixed port, so the second bind fails and opening must leave nothing
  // active.
  const int port = nettest::FreePort();
  for (int i = 0; i < 2; ++i) {
    TIdSocketHandle* b = server_->Bindings()->AddBinding();
    b->SetIP("127.0.0.1");
    b->SetPort(port);
  }
  try {
    server_->SetActive(true);
    ADD_FAILURE() << "no exception";
  } catch (const EIdCouldNotBindSocket& e) {
    EXPECT_EQ(e.Message(), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(server_->Active());
  EXPECT_EQ(server_->Binding(), nullptr);
}

TEST_F(UDPServerTest, APortRangeIsTriedFromTheTop) {
  // Three consecutive free ports starting at base; 0 means none were found.
  const int base = nettest::FreePortRange(3);
  ASSERT_NE(base, 0);
  TIdSocketHandle* b = server_->Bindings()->AddBinding();
  b->SetIP("127.0.0.1");
  b->SetClientPortMin(base);
  b->SetClientPortMax(base + 2);
  server_->SetActive(true);
  EXPECT_EQ(b->Port(), base + 2);
  server_->SetActive(false);

  // The top port taken: the next one down.
  b->SetPort(0);
  {
    // top holds base + 2 until this block ends, so the server takes the next port down; Port was
    // reset to 0 first so the range is searched again instead of reusing the last port.
    UdpPeer top(base + 2);
    server_->SetActive(true);
    EXPECT_EQ(b->Port(), base + 1);
    server_->SetActive(false);
  }

  // All taken.
  b->SetPort(0);
  // All three ports held: with base = 40000 the server tries 40002, 40001, then 40000, fails, and
  // Port() is left at 40000, the lowest.
  UdpPeer p0(base), p1(base + 1), p2(base + 2);
  try {
    server_->SetActive(true);
    ADD_FAILURE() << "no exception";
  } catch (const EIdCanNotBindPortInRange& e) {
    EXPECT_EQ(e.Message(), "Can not bind in port range (" + std::to_string(base) + " - " +
                               std::to_string(base + 2) + ")");
  }
  EXPECT_EQ(b->Port(), base);
  EXPECT_FALSE(server_->Active());
}

// No address is set; the range check alone makes opening fail, and the message shows the bounds in
// the order they were set.
TEST_F(UDPServerTest, AnInvertedPortRangeIsRefused) {
  TIdSocketHandle* b = server_->Bindings()->AddBinding();
  b->SetClientPortMin(6000);
  b->SetClientPortMax(5000);
  try {
    server_->SetActive(true);
    ADD_FAILURE() << "no exception";
  } catch (const EIdInvalidPortRange& e) {
    EXPECT_EQ(e.Message(), "Invalid Port Range (6000 - 5000)");
  }
  EXPECT_FALSE(server_->Active());
}

TEST_F(UDPServerTest, WithoutBindingsOpeningAddsOneOnAllAddressesAndTheDefaultPort) {
  // The list starts empty, so the binding that opening adds takes this DefaultPort.
  const int port = nettest::FreePort();
  server_->SetDefaultPort(port);
  server_->SetActive(true);
  ASSERT_EQ(server_->Bindings()->Count(), 1);
  EXPECT_EQ(server_->Bindings()->Items(0)->IP(), "0.0.0.0");
  EXPECT_EQ(server_->Bindings()->Items(0)->Port(), port);
  UdpPeer peer(0);
  peer.SendTo("any", port);
  ASSERT_TRUE(WaitForDeliveries(1));
  // The port is held without address reuse: nobody else can bind it.
  EXPECT_TRUE(UdpPortBound(port));
}

TEST_F(UDPServerTest, ClosingWhileIdleIsQuickAndReopeningListensAgain) {
  const int port = OpenOnLoopback();
  // Nothing is pending; closing must still return within 1.5 s.
  const auto start = std::chrono::steady_clock::now();
  server_->SetActive(false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_FALSE(server_->Active());
  EXPECT_FALSE(server_->Bindings()->Items(0)->SocketOpen());

  // The binding keeps its address: it opens on the same port again.
  server_->SetActive(true);
  EXPECT_EQ(server_->Bindings()->Items(0)->Port(), port);
  UdpPeer peer(0);
  peer.SendTo("again", port);
  ASSERT_TRUE(WaitForDeliveries(1));
  EXPECT_EQ(At(0).bytes, "again");
}

TEST_F(UDPServerTest, ClosingWhileTheListenerWaitsForADeliveryRunsItAndEnds) {
  const int port = OpenOnLoopback();
  UdpPeer peer(0);
  // Taken before sending, so WaitForRequest returns only for the request this datagram causes.
  const int seen = pump_.Wakeups();
  peer.SendTo("pending", port);
  ASSERT_TRUE(pump_.WaitForRequest(seen));  // the listener now waits for the main thread
  server_->SetActive(false);                // no dead-lock: the wait runs the delivery
  // No pumping happened: SetActive(false) on the main thread ran the pending delivery itself.
  EXPECT_EQ(Count(), 1u);
  EXPECT_FALSE(server_->Active());
}

TEST_F(UDPServerTest, DestroyingAnOpenServerFreesItsPort) {
  const int port = OpenOnLoopback();
  // server_ is nulled so nothing later in the fixture points at the freed server.
  server_->Free();
  server_ = nullptr;
  EXPECT_FALSE(UdpPortBound(port));
}

// While the owner loads, SetActive(true) is only recorded; EndLoading opens the binding and the
// system picks its port.
TEST_F(UDPServerTest, ActiveFromTheWindowDescriptionOpensWhenLoadingCompletes) {
  TComponent form(nullptr);
  form.BeginLoading();
  auto* server = TComponent::Create<TIdUDPServer>(&form);
  server->Bindings()->AddBinding()->SetIP("127.0.0.1");
  server->SetBroadcastEnabled(true);
  server->SetActive(true);
  EXPECT_TRUE(server->Active());          // remembered
  EXPECT_EQ(server->Binding(), nullptr);  // but nothing is open yet
  form.EndLoading();
  ASSERT_NE(server->Binding(), nullptr);
  EXPECT_TRUE(server->Bindings()->Items(0)->SocketOpen());
  EXPECT_NE(server->Bindings()->Items(0)->Port(), 0);
}

// Reads SO_BROADCAST straight from the socket. -5 is neither 0 nor 1, so a value getsockopt did
// not write passes neither expectation.
int BroadcastOption(TIdSocketHandle* b) {
  int value = -5, len = sizeof value;
  IdWinsock2::getsockopt(b->SocketHandle(), WS_SOL_SOCKET, WS_SO_BROADCAST,
                         reinterpret_cast<char*>(&value), &len);
  return value;
}

TEST_F(UDPServerTest, BroadcastPermissionIsWrittenOnOpeningAndOnEachChange) {
  // Set before opening, then changed twice while open; each change must reach the open socket
  // without reopening.
  server_->SetBroadcastEnabled(true);
  OpenOnLoopback();
  TIdSocketHandle* b = server_->Bindings()->Items(0);
  EXPECT_EQ(BroadcastOption(b), 1);
  server_->SetBroadcastEnabled(false);
  EXPECT_EQ(BroadcastOption(b), 0);
  server_->SetBroadcastEnabled(true);
  EXPECT_EQ(BroadcastOption(b), 1);
}

TEST_F(UDPServerTest, SendingFailuresCarryTheirTexts) {
  OpenOnLoopback();
  TIdSocketHandle* b = server_->Bindings()->Items(0);
  // 70000 bytes exceed the 65535 a UDP length field can express.
  const std::string huge(70000, 'x');
  try {
    b->SendDatagram("127.0.0.1", 9, huge.data(), static_cast<int>(huge.size()));
    ADD_FAILURE() << "no exception";
  } catch (const EIdPackageSizeTooBig& e) {
    EXPECT_EQ(e.Message(), "Package Size Too Big.");
  }
  try {
    // Broadcast was never enabled here, so the send fails with error 10013 and its text.
    b->SendDatagram("255.255.255.255", 9, "x", 1);  // broadcast not permitted
    ADD_FAILURE() << "no exception";
  } catch (const EIdSocketError& e) {
    EXPECT_EQ(e.ErrorNumber(), 10013);
    EXPECT_EQ(e.Message(), "Socket Error # 10013\r\nAccess denied.");
  }
}

TEST_F(UDPServerTest, AssigningBindingsCopiesAddressesAndPorts) {
  // SetBindings replaces the server's two bindings with one copy of this list's only binding.
  TIdSocketHandles source(nullptr);
  TIdSocketHandle* s = source.AddBinding();
  s->SetIP("127.0.0.1");
  s->SetPort(4321);
  s->SetClientPortMin(1);  // not copied
  server_->Bindings()->AddBinding();
  server_->Bindings()->AddBinding();
  server_->SetBindings(source);
  ASSERT_EQ(server_->Bindings()->Count(), 1);
  EXPECT_EQ(server_->Bindings()->Items(0)->IP(), "127.0.0.1");
  EXPECT_EQ(server_->Bindings()->Items(0)->Port(), 4321);
  EXPECT_EQ(server_->Bindings()->Items(0)->ClientPortMin(), 0);
}

// A worker whose pass fails outside any per-datagram guard, as a wait on too many
// sockets does.
class FailingThread : public TIdThread {
 public:
  // No pass runs before StartWork: the second IdThread test ends a thread that never started and
  // counts no pass.
  FailingThread() : TIdThread(true) {}
  // EndThread runs here, in the derived destructor, while RunOnce is still this class's override.
  ~FailingThread() override { EndThread(); }
  std::atomic<int> passes{0};

 protected:
  // Throws on every pass; the test sees exactly one pass, so a throwing pass ends the thread
  // instead of being retried.
  void RunOnce() override {
    ++passes;
    throw EIdStackSetSizeExceeded("Set Size Exceeded.");
  }
};

TEST(IdThread, AFailingPassEndsTheThreadAndIsKept) {
  FailingThread t;
  std::string reported;
  // The handler receives the message; TerminatingException and its class stay readable once the
  // thread has stopped.
  t.OnException = [&](TIdThread*, const Exception& e) { reported = e.Message(); };
  t.StartWork();
  t.WaitFor();
  EXPECT_EQ(t.passes, 1);
  EXPECT_EQ(reported, "Set Size Exceeded.");
  EXPECT_EQ(t.TerminatingException(), "Set Size Exceeded.");
  EXPECT_EQ(*t.TerminatingExceptionClass(), typeid(EIdStackSetSizeExceeded));
  EXPECT_TRUE(t.IsStopped());
}

TEST(IdThread, TerminateAndWaitForIsRefusedForAThreadThatFreesItself) {
  FailingThread t;
  // A self-freeing thread refuses TerminateAndWaitFor; after clearing the flag the same call
  // succeeds.
  t.SetFreeOnTerminate(true);
  try {
    t.TerminateAndWaitFor();
    ADD_FAILURE() << "no exception";
  } catch (const EIdThreadTerminateAndWaitFor& e) {
    EXPECT_EQ(e.Message(), "Cannot call TerminateAndWaitFor on FreeAndTerminate threads");
  }
  t.SetFreeOnTerminate(false);
  t.TerminateAndWaitFor();
  EXPECT_EQ(t.passes, 0);  // terminated before it ever worked
}

// Refuses the broadcast option, as a platform without broadcast would.
class NoBroadcastStack : public TIdStackWindows {
 public:
  int StackSetOption(TIdStackSocketHandle AHandle, int ALevel, int AOptName, const void* AOptVal,
                     int AOptLen) override {
    // Every other option goes to the normal stack; broadcast fails with WSAENOPROTOOPT, seen below
    // as error 10042.
    if (AOptName != Id_SO_BROADCAST)
      return TIdStackWindows::StackSetOption(AHandle, ALevel, AOptName, AOptVal, AOptLen);
    IdWinsock2::WSASetLastError(WSAENOPROTOOPT);
    return SOCKET_ERROR;
  }
};

TEST(UDPServerOpening, AFailedBroadcastOptionLeavesTheServerClosedWithItsSocketsOpen) {
  // The factory is swapped and restored at the end; the inner block destroys owner, and with it
  // the server, while the replacement is still installed.
  const TIdStackClass before = GStackClass();
  SetGStackClass(
      []() -> std::unique_ptr<TIdStack> { return std::make_unique<NoBroadcastStack>(); });
  {
    TComponent owner(nullptr);
    auto* server = TComponent::Create<TIdUDPServer>(&owner);
    server->Bindings()->AddBinding()->SetIP("127.0.0.1");
    try {
      server->SetActive(true);
      ADD_FAILURE() << "no exception";
    } catch (const EIdSocketError& e) {
      EXPECT_EQ(e.Message(), "Socket Error # 10042\r\nBad protocol option.");
    }
    EXPECT_FALSE(server->Active());
    EXPECT_EQ(server->Binding(), nullptr);
    // Opening failed after binding: the server is inactive with no current binding, yet the socket
    // stays open on its port.
    TIdSocketHandle* b = server->Bindings()->Items(0);
    EXPECT_TRUE(b->SocketOpen());
    EXPECT_TRUE(UdpPortBound(b->Port())) << "the socket still holds its port";
  }
  SetGStackClass(before);
}

// Work controls reached through the base, as a server that holds any kind of thread does.
class ControlledThread : public TIdThread {
 public:
  ControlledThread() : TIdThread(true) {}
  ~ControlledThread() override { EndThread(); }
  std::vector<std::string> calls;
  // The comma operator records the name before the base call, so the list follows call order.
  void StartWork() override { calls.push_back("start"), TIdThread::StartWork(); }
  void StopWork() override { calls.push_back("stop"), TIdThread::StopWork(); }
  void TerminateWork() override { calls.push_back("terminate"), TIdThread::TerminateWork(); }
  void TerminateAndWaitFor() override {
    calls.push_back("terminate-and-wait"), TIdThread::TerminateAndWaitFor();
  }

 protected:
  void RunOnce() override { std::this_thread::sleep_for(1ms); }
};

// Calls go through a base reference and must reach the overrides. The expected list shows the base
// StopWork and the base TerminateAndWaitFor each reaching TerminateWork through the override.
TEST(IdThread, ItsWorkControlsCanBeOverridden) {
  ControlledThread t;
  TIdThread& base = t;
  base.StartWork();
  base.StopWork();
  base.TerminateAndWaitFor();
  EXPECT_EQ(t.calls, (std::vector<std::string>{"start", "stop", "terminate", "terminate-and-wait",
                                               "terminate"}));
}

}  // namespace

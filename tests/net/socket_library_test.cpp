// The socket library that stands for the platform's: Windows Sockets results and error
// numbers over real sockets on loopback, reached through the entry table.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstring>
#include <thread>

#include "FreshProcess.h"
#include "NetTestSupport.h"
#include "net/IdStack.h"
#include "net/IdWinsock2.h"
#include "platform/DynamicLibrary.h"
#include "tests/support/Harness.h"

namespace {

namespace ws = IdWinsock2;
using namespace std::chrono_literals;

TSockAddrIn Loopback(int port) {
  TSockAddrIn a{};
  a.sin_family = WS_AF_INET;
  a.sin_port = (ws::htons)(static_cast<uint16_t>(port));
  a.sin_addr = TInAddr{{127, 0, 0, 1}};
  return a;
}

// Only reinterprets the IPv4 record, with no copy, so the pointer is good only while `a` lives.
// bind, sendto and the message calls take it in this form.
const TSockAddr* Generic(const TSockAddrIn& a) {
  return reinterpret_cast<const TSockAddr*>(&a);
}

// The library loaded and started (through the stack, as the program does) for each test.
class SocketLibraryTest : public ::testing::Test {
 protected:
  // Acquiring the stack loads and starts the library before any entry is called.
  void SetUp() override { AcquireStack(); }
  // Sockets are closed before the stack is released, so that no socket outlives the library's
  // start-up.
  void TearDown() override {
    for (TSocket s : sockets_) ws::closesocket(s);
    ReleaseStack();
  }

  // Every socket is recorded in sockets_, so TearDown closes it even when a failed ASSERT ends the
  // test early.
  TSocket Udp() {
    TSocket s = ws::socket(WS_AF_INET, WS_SOCK_DGRAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    sockets_.push_back(s);
    return s;
  }

  // A datagram socket bound to 127.0.0.1 and a free port; returns the port.
  int BoundUdp(TSocket& s) {
    // Binding to port 0 lets the system choose. getsockname then reads the chosen port back, and
    // 16 is the size of the IPv4 record.
    s = Udp();
    TSockAddrIn a = Loopback(0);
    EXPECT_EQ(ws::bind(s, Generic(a), sizeof a), 0);
    int len = sizeof a;
    EXPECT_EQ(ws::getsockname(s, reinterpret_cast<TSockAddr*>(&a), &len), 0);
    EXPECT_EQ(len, 16);
    return (ws::ntohs)(a.sin_port);
  }

  // The sockets that TearDown closes. A test that closes one itself must clear this first so that
  // it is not closed twice.
  std::vector<TSocket> sockets_;
};

TEST_F(SocketLibraryTest, ASecondBindOfABoundPortFailsWithAddressInUse) {
  TSocket first;
  const int port = BoundUdp(first);
  TSocket second = Udp();
  TSockAddrIn a = Loopback(port);
  EXPECT_EQ(ws::bind(second, Generic(a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAEADDRINUSE);
  // Any local address collides with the bound loopback port as well.
  a.sin_addr = TInAddr{{0, 0, 0, 0}};
  EXPECT_EQ(ws::bind(second, Generic(a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAEADDRINUSE);
}

// The three datagrams arrive in sending order. The 8193-byte one is one byte more than the buffer,
// so the first read fails, and the next read must already return "next", which shows that nothing
// of the long one is left.
TEST_F(SocketLibraryTest, ADatagramLongerThanTheBufferFailsAndIsDiscardedWhole) {
  TSocket s;
  const int port = BoundUdp(s);
  UdpPeer peer(0);
  peer.SendTo(std::string(8193, 'a'), port);
  peer.SendTo("next", port);
  peer.SendTo("", port);

  std::vector<char> buf(8192, '\0');
  TSockAddrIn from{};
  int from_len = sizeof from;
  EXPECT_EQ(ws::recvfrom(s, buf.data(), 8192, 0, reinterpret_cast<TSockAddr*>(&from), &from_len),
            SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAEMSGSIZE);

  // recvfrom overwrites from_len, so it is reset before each read that fills an address.
  from_len = sizeof from;
  ASSERT_EQ(ws::recvfrom(s, buf.data(), 8192, 0, reinterpret_cast<TSockAddr*>(&from), &from_len),
            4);
  EXPECT_EQ(std::string(buf.data(), 4), "next");
  EXPECT_EQ((ws::ntohs)(from.sin_port), peer.Port());
  EXPECT_EQ(std::memcmp(from.sin_addr.s_b, "\x7f\0\0\x01", 4), 0);
  EXPECT_EQ(from.sin_family, WS_AF_INET);

  // An empty datagram reads as 0, which is distinct from SOCKET_ERROR. The address pointers may be
  // null.
  EXPECT_EQ(ws::recvfrom(s, buf.data(), 8192, 0, nullptr, nullptr), 0);
}

TEST_F(SocketLibraryTest, ANonBlockingSocketSaysWouldBlockWhenNothingWaits) {
  TSocket s;
  const int port = BoundUdp(s);
  // waiting starts at 99, so the later check for 0 proves that FIONREAD really wrote it.
  uint32_t on = 1, waiting = 99;
  ASSERT_EQ(ws::ioctlsocket(s, WS_FIONBIO, &on), 0);
  char buf[16];
  EXPECT_EQ(ws::recvfrom(s, buf, sizeof buf, 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK);
  // One buffer, with no address and no control record. The batch call on an empty non-blocking
  // socket must also report would-block rather than wait.
  TWSABuf data{sizeof buf, buf};
  TWSAMsg msg{nullptr, 0, &data, 1, {0, nullptr}, 0};
  uint32_t length = 0;
  EXPECT_EQ(ws::WSARecvMsgBatch(s, &msg, &length, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_EQ(ws::ioctlsocket(s, WS_FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, 0u);
  UdpPeer peer(0);
  peer.SendTo("hello", port);
  // Polls for up to 200 × 5 ms = 1 s until the datagram arrives. FIONREAD should then give 5, the
  // length of "hello".
  for (int i = 0; i < 200 && waiting == 0; ++i) {
    std::this_thread::sleep_for(5ms);
    ws::ioctlsocket(s, WS_FIONREAD, &waiting);
  }
  EXPECT_EQ(waiting, 5u);
  EXPECT_EQ(ws::recvfrom(s, buf, sizeof buf, 0, nullptr, nullptr), 5);
  uint32_t off = 0;
  ASSERT_EQ(ws::ioctlsocket(s, WS_FIONBIO, &off), 0);
  // The socket is back in blocking mode. An ioctl command the library does not know fails with
  // WSAEINVAL.
  EXPECT_EQ(ws::ioctlsocket(s, 0x1234, &off), SOCKET_ERROR);
  EXPECT_EQ(ws::WSAGetLastError(), WSAEINVAL);
}

TEST_F(SocketLibraryTest, FailuresReportTheWindowsSocketsNumbers) {
  TSocket bound;
  BoundUdp(bound);
  TSocket fresh = Udp();
  TSockAddrIn any = Loopback(0);
  char buf[16];
  int len = sizeof buf;
  // /dev/null gives a valid descriptor that is not a socket.
  const int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // A handle that was valid once but has been closed.
  TSocket closed = ws::socket(WS_AF_INET, WS_SOCK_DGRAM, 0);
  ws::closesocket(closed);
  // 70000 bytes is more than any IPv4 datagram can carry.
  const std::string huge(70000, 'x');
  const TSockAddrIn dest = Loopback(9);
  int on = 1;

  // A failing call, the result it returns and the error number it must leave, checked in one loop.
  struct Case {
    const char* what;
    std::function<int()> call;
    int error;
  } cases[] = {
      {"bind of a bound socket", [&] { return ws::bind(bound, Generic(any), sizeof any); },
       WSAEINVAL},
      {"bind with a short record", [&] { return ws::bind(fresh, Generic(any), 8); }, WSAEFAULT},
      {"receive on a descriptor that is no socket",
       [&] { return ws::recvfrom(file, buf, len, 0, nullptr, nullptr); }, WSAENOTSOCK},
      {"close of a closed socket", [&] { return ws::closesocket(closed); }, WSAEBADF},
      {"close of a descriptor that is no socket", [&] { return ws::closesocket(file); },
       WSAENOTSOCK},
      {"send of a datagram too long for the protocol",
       [&] {
         return ws::sendto(fresh, huge.data(), static_cast<int>(huge.size()), 0, Generic(dest),
                           sizeof dest);
       },
       WSAEMSGSIZE},
      {"send to a broadcast address without permission",
       [&] {
         // Broadcast without first setting the broadcast option is refused with WSAEACCES.
         TSockAddrIn b = Loopback(9);
         b.sin_addr = TInAddr{{255, 255, 255, 255}};
         return ws::sendto(fresh, "x", 1, 0, Generic(b), sizeof b);
       },
       WSAEACCES},
      {"an option the platform does not know",
       [&] { return ws::setsockopt(fresh, WS_SOL_SOCKET, 0x7777, (char*)&on, 4); }, WSAENOPROTOOPT},
      {"an unknown address family",
       [&] { return ws::socket(99, WS_SOCK_DGRAM, 0) == INVALID_SOCKET ? SOCKET_ERROR : 0; },
       WSAEAFNOSUPPORT},
      {"a wait on nothing", [&] { return ws::select(0, nullptr, nullptr, nullptr, nullptr); },
       WSAEINVAL},
      {"a message receive with an overlapped record",
       [&] {
         // A non-null overlapped record asks for overlapped operation, which the library refuses
         // with WSAEOPNOTSUPP.
         TWSAMsg m{};
         char overlapped[32];
         return ws::WSARecvMsg(fresh, &m, nullptr, overlapped, nullptr);
       },
       WSAEOPNOTSUPP},
      {"a batch receive of more records than it takes",
       [&] {
         // One record more than WSA_MAX_BATCH is refused outright; the call does not read part of
         // the batch.
         TWSAMsg m[WSA_MAX_BATCH + 1]{};
         uint32_t n[WSA_MAX_BATCH + 1];
         return ws::WSARecvMsgBatch(fresh, m, n, WSA_MAX_BATCH + 1, 0);
       },
       WSAEINVAL},
      {"a batch receive of no record",
       [&] {
         TWSAMsg m{};
         uint32_t n;
         return ws::WSARecvMsgBatch(fresh, &m, &n, 0, 0);
       },
       WSAEINVAL},
      {"a batch receive without room for the lengths",
       [&] {
         TWSAMsg m{};
         return ws::WSARecvMsgBatch(fresh, &m, nullptr, 1, 0);
       },
       WSAEFAULT},
      {"a message send with a control record the library does not know",
       [&] {
         TWSABuf data{1, buf};
         // Room for exactly one control record with 4 bytes of data, aligned for the header. The
         // header names a type at socket level that the library does not handle, so the send fails
         // with WSAEINVAL.
         alignas(8) char control[WSACMsgSpace(4)] = {};
         const TWSACMsgHdr header{WSACMsgLen(4), WS_SOL_SOCKET, 1};
         std::memcpy(control, &header, sizeof header);
         TWSAMsg m{const_cast<TSockAddr*>(Generic(dest)),
                   sizeof dest,
                   &data,
                   1,
                   {sizeof control, control},
                   0};
         return ws::WSASendMsg(fresh, &m, 0, nullptr, nullptr, nullptr);
       },
       WSAEINVAL},
  };
  for (auto& c : cases) {
    // Clearing the error first means that an error left by an earlier case cannot satisfy the
    // check by accident.
    ws::WSASetLastError(0);
    EXPECT_EQ(c.call(), SOCKET_ERROR) << c.what;
    EXPECT_EQ(ws::WSAGetLastError(), c.error) << c.what;
  }
  close(file);
}

// The barrier orders the steps. The other thread fails its bind, and both arrive at the first
// step. The main thread then fails a send with WSAEMSGSIZE while the other thread waits at the
// second step. Only after that does the other thread read its error, which must still be its own.
TEST_F(SocketLibraryTest, EachThreadKeepsItsOwnLastError) {
  TSocket bound;
  const int port = BoundUdp(bound);
  std::barrier step(2);
  int seen_by_first = 0;
  std::thread first([&] {
    TSockAddrIn a = Loopback(port);
    TSocket s = ws::socket(WS_AF_INET, WS_SOCK_DGRAM, 0);
    // The port is held by `bound`, so this bind fails with address in use.
    ws::bind(s, Generic(a), sizeof a);  // address in use
    step.arrive_and_wait();             // the other thread fails now
    step.arrive_and_wait();
    seen_by_first = ws::WSAGetLastError();
    ws::closesocket(s);
  });
  step.arrive_and_wait();
  const std::string huge(70000, 'x');
  TSockAddrIn dest = Loopback(9);
  ws::sendto(bound, huge.data(), static_cast<int>(huge.size()), 0, Generic(dest), sizeof dest);
  step.arrive_and_wait();
  first.join();
  EXPECT_EQ(seen_by_first, WSAEADDRINUSE);
  // The main thread sees its own error, not the one set later on the other thread.
  EXPECT_EQ(ws::WSAGetLastError(), WSAEMSGSIZE);
}

TEST_F(SocketLibraryTest, ClosingASocketEndsAWaitOnItInAnotherThread) {
  TSocket s;
  BoundUdp(s);
  std::atomic<bool> returned{false};
  int ready = 0, error = 0;
  TFDSet set{};
  std::thread waiter([&] {
    // `set` is written in the waiter thread and read here only after join, which orders the
    // accesses.
    set.fd_count = 1;
    set.fd_array[0] = s;
    TTimeVal ten_seconds{10, 0};
    ready = ws::select(0, &set, nullptr, nullptr, &ten_seconds);
    error = ws::WSAGetLastError();
    returned = true;
  });
  // Nothing is sent, so after 100 ms the waiter must still be blocked in select.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned);
  // Cleared so that TearDown does not close `s` a second time.
  sockets_.clear();
  ws::closesocket(s);
  waiter.join();  // long before the ten seconds are over
  // Depending on the moment, the wait sees the socket readable or already gone.
  if (ready == SOCKET_ERROR) {
    EXPECT_EQ(error, WSAENOTSOCK);
    EXPECT_EQ(set.fd_count, 0u);
  } else {
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(set.fd_count, 1u);
  }
}

// Runs in a fresh process so that no earlier test has started the library. It checks the
// following: calls fail with WSANOTINITIALISED before start-up; versions 1.1 and 2.2 are accepted;
// 1.0 is refused; and start-ups are counted, so each success needs its own clean-up.
TEST(SocketLibraryBeforeStartUp, CallsFailWithNotInitialisedUntilStarted) {
  auto body = [] {
    HMODULE lib = LoadLibraryA("WS2_32.DLL");
    nettest::Expect(lib != nullptr, LoaderErrorText());
    auto socket_fn = ws::ProcCast<TSocketProc>(GetProcAddress(lib, "socket"));
    auto last = ws::ProcCast<TWSAGetLastErrorProc>(GetProcAddress(lib, "WSAGetLastError"));
    auto startup = ws::ProcCast<TWSAStartupProc>(GetProcAddress(lib, "WSAStartup"));
    nettest::Expect(socket_fn(WS_AF_INET, WS_SOCK_DGRAM, 0) == INVALID_SOCKET, "no socket");
    nettest::Expect(last() == WSANOTINITIALISED, "not initialised");
    TWSAData data{};
    nettest::Expect(startup(0x0101, &data) == 0 && data.wVersion == 0x0101, "1.1 accepted");
    nettest::Expect(startup(0x0202, &data) == 0 && data.wVersion == 0x0202, "2.2 accepted");
    // A refused start-up is not counted, which is why only two clean-ups succeed afterwards.
    nettest::Expect(startup(0x0001, &data) == WSAVERNOTSUPPORTED, "1.0 refused");
    TSocket s = socket_fn(WS_AF_INET, WS_SOCK_DGRAM, 0);
    nettest::Expect(s != INVALID_SOCKET, "socket after start-up");
    // Each successful start-up is matched by one clean-up; one more is refused.
    auto cleanup = ws::ProcCast<TWSACleanupProc>(GetProcAddress(lib, "WSACleanup"));
    nettest::Expect(cleanup() == 0 && cleanup() == 0, "two clean-ups");
    nettest::Expect(cleanup() == SOCKET_ERROR && last() == WSANOTINITIALISED, "third refused");
  };
  // An empty pattern accepts any standard error. A mismatch still fails, because Expect exits with
  // code 1.
  EXPECT_IN_FRESH_PROCESS(body(), "");
}

// After a reset, the entry variables point back at their stubs, so a call raises the stub error
// with the not-initialised text instead of reaching the forgotten library.
TEST(SocketLibraryEntries, ResettingForgetsTheLibraryAndSendsEveryCallBackToItsStub) {
  auto body = [] {
    TWSAData data{};
    nettest::Expect(ws::LoadSocketLibrary(0x0202, &data) == 0, "started");
    // The first call through an entry resolves it against the loaded library.
    ws::WSAGetLastError();
    nettest::Expect(ws::WSAGetLastError.Resolved(), "resolved by the first call");
    ws::ResetEntries();
    nettest::Expect(!ws::SocketLibraryLoaded(), "the library is forgotten");
    nettest::Expect(!ws::WSAGetLastError.Resolved(), "back at its stub");
    try {
      ws::WSAGetLastError();
      nettest::Expect(false, "no exception");
    } catch (const EIdWS2StubError& e) {
      nettest::ExpectText(e.Message(), std::string("Error on call Winsock2 library function "
                                                   "WSAGetLastError: ") +
                                           kWSANotInitialisedText);
    }
  };
  EXPECT_IN_FRESH_PROCESS(body(), "");
}

}  // namespace

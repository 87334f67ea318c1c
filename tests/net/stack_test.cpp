// The shared socket stack: error texts, address conversion, result checks, the wait on
// many sockets, and the start-up and loading of the socket library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "NetTestSupport.h"
#include "net/IdStack.h"
#include "net/IdStackConsts.h"
#include "net/IdStackWindows.h"
#include "net/IdUDPServer.h"
#include "net/IdWinsock2.h"
#include "platform/DynamicLibrary.h"
#include "tests/support/Harness.h"
#include "tests/support/ScopedEnv.h"

namespace {

using nettest::Expect;
using nettest::ExpectText;

// Holds the process's stack for a test, as a socket component would.
class StackTest : public ::testing::Test {
 protected:
  // The stack is held for each test, so Stack() can dereference GStack without a null check.
  void SetUp() override { AcquireStack(); }
  void TearDown() override { ReleaseStack(); }
  TIdStack& Stack() { return *GStack(); }
};

struct ErrorTextCase {
  int number;
  const char* text;
};

// Every text is "Socket Error # N", then CR LF, then the number's text. Numbers missing from the
// table, including 0 and -1, keep the first line and get an empty text.
TEST_F(StackTest, ErrorTextGivesTheNumberLineAndTheTextOfEachNumber) {
  const ErrorTextCase cases[] = {
      {10004, "Interrupted system call."},
      {10009, "Bad file number."},
      {10013, "Access denied."},
      {10014, "Bad address."},
      {10022, "Invalid argument."},
      {10024, "Too many open files."},
      {10035, "Operation would block. "},  // the trailing blank belongs to it
      {10036, "Operation now in progress."},
      {10037, "Operation already in progress."},
      {10038, "Socket operation on non-socket."},
      {10039, "Destination address required."},
      {10040, "Message too long."},
      {10041, "Protocol wrong type for socket."},
      {10042, "Bad protocol option."},
      {10043, "Protocol not supported."},
      {10044, "Socket type not supported."},
      {10045, "Operation not supported on socket."},
      {10046, "Protocol family not supported."},
      {10047, "Address family not supported by protocol family."},
      {10048, "Address already in use."},
      {10049, "Cannot assign requested address."},
      {10050, "Network is down."},
      {10051, "Network is unreachable."},
      {10052, "Net dropped connection or reset."},
      {10053, "Software caused connection abort."},
      {10054, "Connection reset by peer."},
      {10055, "No buffer space available."},
      {10056, "Socket is already connected."},
      {10057, "Socket is not connected."},
      {10058, "Cannot send or receive after socket is closed."},
      {10059, "Too many references, cannot splice."},
      {10060, "Connection timed out."},
      {10061, "Connection refused."},
      {10062, "Too many levels of symbolic links."},
      {10063, "File name too long."},
      {10064, "Host is down."},
      {10065, "No route to host."},
      {10066, "Directory not empty"},  // without a period
      {11001, "Host not found."},
      {10093, ""},  // numbers outside the table have no text
      {0, ""},
      {-1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Stack().ErrorText(c.number),
              "Socket Error # " + std::to_string(c.number) + "\r\n" + c.text)
        << c.number;
}

// Results other than SOCKET_ERROR return false at once. A failure whose error is in the ignore
// list returns true and leaves the error readable. Any other failure throws.
TEST_F(StackTest, CheckResultRaisesTheCallingThreadsErrorUnlessIgnored) {
  EXPECT_FALSE(Stack().CheckResult(0));
  EXPECT_FALSE(Stack().CheckResult(12));

  // A real failure: the second bind of one port.
  TIdStackSocketHandle a = Stack().NewSocket(Id_SOCK_DGRAM, 0);
  TIdStackSocketHandle b = Stack().NewSocket(Id_SOCK_DGRAM, 0);
  ASSERT_EQ(Stack().StackBind(a, Id_PF_INET, "127.0.0.1", 0), 0);
  std::string ip;
  int family = 0, port = 0;
  Stack().StackLocalName(a, family, ip, port);
  EXPECT_EQ(ip, "127.0.0.1");
  EXPECT_EQ(family, Id_PF_INET);

  // 10048 is in the ignore list, as Id_WSAEADDRINUSE, so CheckResult returns true instead of
  // throwing. 10040 is there only to show that the list can hold more than one number.
  EXPECT_TRUE(Stack().CheckResult(Stack().StackBind(b, Id_PF_INET, "127.0.0.1", port),
                                  {10040, Id_WSAEADDRINUSE}));
  EXPECT_EQ(Stack().LastError(), 10048);
  try {
    // Without an ignore list the same failure throws, and the exception carries the number with
    // ErrorText's message.
    Stack().CheckResult(Stack().StackBind(b, Id_PF_INET, "127.0.0.1", port));
    ADD_FAILURE() << "no exception";
  } catch (const EIdSocketError& e) {
    EXPECT_EQ(e.ErrorNumber(), 10048);
    EXPECT_EQ(e.Message(), "Socket Error # 10048\r\nAddress already in use.");
  }
  Stack().StackClose(a);
  Stack().StackClose(b);
}

// When the socket cannot be made, the platform's error is replaced by EIdInvalidSocket with a
// fixed message.
TEST_F(StackTest, ASocketThatCannotBeMadeRaisesCannotAllocateSocket) {
  try {
    Stack().NewSocket(99, 0);  // a socket type the platform does not have
    ADD_FAILURE() << "no exception";
  } catch (const EIdInvalidSocket& e) {
    EXPECT_EQ(e.Message(), "Cannot allocate socket.");
  }
}

// Worked through the code: "1000.007.300.99" gives 1000 mod 256 = 232; 007 is read as decimal 7;
// and 300 mod 256 = 44. For the blanks-and-sign case, "$A" is hexadecimal 10 and "0x10" is 16.
TEST_F(StackTest, TextToAddressTakesDottedDecimalOnly) {
  EXPECT_EQ(Stack().TextToAddress("192.168.1.23"), (TIdInAddr{192, 168, 1, 23}));
  EXPECT_EQ(Stack().TextToAddress("0.0.0.0"), (TIdInAddr{0, 0, 0, 0}));
  // Each piece keeps its low 8 bits; anything after the fourth is ignored.
  EXPECT_EQ(Stack().TextToAddress("256.1.2.3"), (TIdInAddr{0, 1, 2, 3}));
  EXPECT_EQ(Stack().TextToAddress("1.2.3.4.5"), (TIdInAddr{1, 2, 3, 4}));
  EXPECT_EQ(Stack().TextToAddress("1000.007.300.99"), (TIdInAddr{232, 7, 44, 99}));
  // A piece is read as an integer is: blanks around it, a sign, hexadecimal.
  EXPECT_EQ(Stack().TextToAddress(" 1.+2.$A.0x10 "), (TIdInAddr{1, 2, 10, 16}));
  for (const char* bad : {"10.0.0", "", "localhost", "1..2.3", "a.b.c.d"})
    EXPECT_THROW(Stack().TextToAddress(bad), EConvertError) << bad;
  try {
    Stack().TextToAddress("10.0.0");
  } catch (const EConvertError& e) {
    // "10.0.0" has no fourth piece, so the integer conversion fails on the empty text and the
    // message quotes it as ''.
    EXPECT_EQ(e.Message(), "'' is not a valid integer value");
  }
  EXPECT_EQ(Stack().AddressToText({10, 0, 0, 1}), "10.0.0.1");
  EXPECT_EQ(Stack().AddressToText({255, 0, 128, 7}), "255.0.128.7");
}

// Sixty-five sockets are made, one more than a wait can hold. With a time-out of 0 ms and nothing
// sent, the wait returns 0 and empties the list. After one datagram it returns 1 and leaves only
// that socket, and the whole 65 throws before any wait.
TEST_F(StackTest, StackSelectWaitsOnUpTo64SocketsAndLeavesTheReadyOnes) {
  std::vector<TIdStackSocketHandle> handles;
  std::vector<int> ports;
  for (int i = 0; i < 65; ++i) {
    handles.push_back(Stack().NewSocket(Id_SOCK_DGRAM, 0));
    ASSERT_EQ(Stack().StackBind(handles.back(), Id_PF_INET, "127.0.0.1", 0), 0);
    std::string ip;
    int family, port;
    Stack().StackLocalName(handles.back(), family, ip, port);
    ports.push_back(port);
  }
  TIdStackSocketList list(handles.begin(), handles.begin() + 64);
  EXPECT_EQ(Stack().StackSelect(&list, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(list.empty());

  UdpPeer peer(0);
  peer.SendTo("x", ports[37]);
  // StackSelect removed the sockets that were not ready, so the list is filled again before the
  // next wait.
  list.assign(handles.begin(), handles.begin() + 64);
  EXPECT_EQ(Stack().StackSelect(&list, nullptr, 2000, nullptr), 1);
  EXPECT_EQ(list, TIdStackSocketList{handles[37]});

  list = handles;
  try {
    Stack().StackSelect(&list, nullptr, 0, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EIdStackSetSizeExceeded& e) {
    EXPECT_EQ(e.Message(), "Set Size Exceeded.");
  }
  for (auto h : handles) Stack().StackClose(h);
}

// Receives batches through the base's one-at-a-time way, as a stack without a batch
// call of its own does.
class OneAtATimeStack : public TIdStackWindows {
 public:
  // Calls the TIdStack version by name, which skips TIdStackWindows's own batch call. The same
  // test can then check both ways of reading.
  int StackRecvMsgBatch(TIdStackSocketHandle AHandle, TIdReceivedDatagram* ADatagrams,
                        int ACount) override {
    return TIdStack::StackRecvMsgBatch(AHandle, ADatagrams, ACount);
  }
};

// The socket always comes from the shared stack, but c.stack reads from it. Of the 100 datagrams,
// only number 5, at 17 bytes, is too long for a 16-byte slot. Lengths are checked through substr,
// because buffers are 16 zero bytes.
TEST_F(StackTest, ABatchReceiveTakesWhatWaitsInOrderAndLosesOnlyTheDatagramTooLong) {
  OneAtATimeStack one_at_a_time;
  struct Case {
    const char* name;
    TIdStack& stack;
    bool blocking;
  };
  for (const Case& c :
       {Case{"library batch", Stack(), true}, Case{"library batch", Stack(), false},
        Case{"one at a time", one_at_a_time, true}, Case{"one at a time", one_at_a_time, false}}) {
    SCOPED_TRACE(std::string(c.name) + (c.blocking ? ", blocking" : ", non-blocking"));
    const TIdStackSocketHandle h = Stack().NewSocket(Id_SOCK_DGRAM, 0);
    ASSERT_EQ(Stack().StackBind(h, Id_PF_INET, "127.0.0.1", 0), 0);
    const int report = 1;
    // Turns on reporting of the receiving address, which fills Info.LocalIP for each datagram.
    Stack().StackSetOption(h, Id_IPPROTO_IP, Id_IP_PKTINFO, &report, sizeof report);
    if (!c.blocking) {
      ASSERT_EQ(Stack().StackSetBlocking(h, false), 0);
    }
    std::string ip;
    int family, port;
    Stack().StackLocalName(h, family, ip, port);

    // More than the library takes in one call, so a batch is read in parts.
    UdpPeer peer(0);
    for (int i = 0; i < 100; ++i)
      peer.SendTo(i == 5 ? std::string(17, 'x') : "datagram " + std::to_string(i), port);
    std::vector<std::string> buffers(70, std::string(16, '\0'));
    std::vector<TIdReceivedDatagram> slots(70);
    for (size_t i = 0; i < slots.size(); ++i) {
      slots[i].Buffer = buffers[i].data();
      slots[i].Length = 16;
    }
    // The too-long datagram still uses its slot, so slot i holds datagram i for every i below 70.
    ASSERT_EQ(c.stack.StackRecvMsgBatch(h, slots.data(), 70), 70);
    for (int i = 0; i < 70; ++i) {
      const TIdReceivedDatagram& d = slots[static_cast<size_t>(i)];
      if (i == 5) {
        // The slot of the too-long datagram is marked with Id_SOCKET_ERROR instead of failing the
        // whole batch.
        EXPECT_EQ(d.Size, Id_SOCKET_ERROR);
        continue;
      }
      ASSERT_GE(d.Size, 0) << i;
      EXPECT_EQ(buffers[static_cast<size_t>(i)].substr(0, static_cast<size_t>(d.Size)),
                "datagram " + std::to_string(i));
      EXPECT_EQ(d.FromIP, "127.0.0.1");
      EXPECT_EQ(d.FromPort, peer.Port());
      EXPECT_EQ(d.Info.LocalIP, "127.0.0.1");
    }
    // Fewer than asked for: the rest, and the socket is empty (a blocking one included,
    // which therefore must not wait for the batch to fill).
    ASSERT_EQ(c.stack.StackRecvMsgBatch(h, slots.data(), 70), 30);
    // The second call starts at datagram 70, so slot 29 holds datagram 70 + 29 = 99.
    EXPECT_EQ(buffers[29].substr(0, static_cast<size_t>(slots[29].Size)), "datagram 99");
    if (!c.blocking) {
      EXPECT_EQ(c.stack.StackRecvMsgBatch(h, slots.data(), 70), Id_SOCKET_ERROR);
      EXPECT_EQ(Stack().StackLastError(), Id_WSAEWOULDBLOCK);
    }
    Stack().StackClose(h);
  }
}

// A plain TEST, with no fixture, so no stack exists at the start. The first TIdUDPServer makes the
// stack, the second shares it, and freeing the last one removes it.
TEST(StackLifetime, StackLivesFromTheFirstToTheLastComponent) {
  ASSERT_EQ(GStack(), nullptr);
  TComponent owner(nullptr);
  auto* a = TComponent::Create<TIdUDPServer>(&owner);
  TIdStack* stack = GStack();
  ASSERT_NE(stack, nullptr);
  auto* b = TComponent::Create<TIdUDPServer>(&owner);
  EXPECT_EQ(GStack(), stack);
  a->Free();
  EXPECT_EQ(GStack(), stack);
  b->Free();
  EXPECT_EQ(GStack(), nullptr);
}

// What the library fixture remembers, read through its own exports.
template <class F>
F FixtureFunction(const char* name) {
  // Loads the fixture library from the fixture directory and looks up one of its own exports,
  // which report what the fixture saw.
  HMODULE h = LoadLibraryA(KORVANTIS_WS2_FIXTURE_DIR "/libkorvantis_ws2_32.so");
  return IdWinsock2::ProcCast<F>(GetProcAddress(h, name));
}

// Points the library directory at the fixture. Three acquire and release cycles must start the
// library only once. The single clean-up runs at process exit and prints the line that the pattern
// requires.
TEST(SocketLibraryStartUp, RunsOnceForAStackMadeAgainAndCleansUpOnceAtTheEnd) {
  auto body = [] {
    ScopedEnv dir("KORVANTIS_LIBRARY_DIR", KORVANTIS_WS2_FIXTURE_DIR);
    for (int i = 0; i < 3; ++i) {
      AcquireStack();
      ReleaseStack();
    }
    Expect(FixtureFunction<int (*)()>("FixtureStartupCalls")() == 1, "one start-up");
    Expect(IdStackWindowsStarted(), "started");
  };
  // The clean-up happens once, after the test body, when the program ends.
  EXPECT_IN_FRESH_PROCESS(body(), "^\\[fixture WSACleanup\\]$");
}

// Worked cases: 2500 ms gives 2 s and 2500 mod 1000 × 1000 = 500000 us. 999 ms gives 0 s and
// 999000 us. An infinite time-out passes no time-out, and the fixture's export then reports false.
TEST(SocketLibraryStartUp, SelectTimeOutsArePassedAsSecondsAndMicroseconds) {
  auto body = [] {
    ScopedEnv dir("KORVANTIS_LIBRARY_DIR", KORVANTIS_WS2_FIXTURE_DIR);
    TIdStackWindows stack;
    auto last = FixtureFunction<bool (*)(int*, int*)>("FixtureLastTimeout");
    struct {
      int ms, sec, usec;
    } cases[] = {{1000, 1, 0}, {2500, 2, 500000}, {0, 0, 0}, {999, 0, 999000}};
    for (auto c : cases) {
      // A list holding only the handle 3, which the fixture's select accepts without a real
      // socket.
      TIdStackSocketList list{3};
      stack.StackSelect(&list, nullptr, c.ms, nullptr);
      int sec = -1, usec = -1;
      Expect(last(&sec, &usec) && sec == c.sec && usec == c.usec,
             std::to_string(c.ms) + " ms gave " + std::to_string(sec) + " s " +
                 std::to_string(usec) + " us");
    }
    TIdStackSocketList list{3};
    stack.StackSelect(&list, nullptr, IdTimeoutInfinite, nullptr);
    int sec, usec;
    Expect(!last(&sec, &usec), "no time limit passes no time-out");
  };
  EXPECT_IN_FRESH_PROCESS(body(), "");
}

// The fixture library has no socket export, so resolving it fails. The stub error joins its title
// and the loader's text with ": ".
TEST(SocketLibraryStartUp, AFunctionTheLibraryLacksRaisesTheStubError) {
  auto body = [] {
    ScopedEnv dir("KORVANTIS_LIBRARY_DIR", KORVANTIS_WS2_FIXTURE_DIR);
    TIdStackWindows stack;
    try {
      stack.NewSocket(Id_SOCK_DGRAM, 0);
      Expect(false, "no exception");
    } catch (const EIdWS2StubError& e) {
      ExpectText(e.ErrorTitle(), "Error on call Winsock2 library function socket");
      Expect(e.PlatformError() == 127, "platform error " + std::to_string(e.PlatformError()));
      Expect(e.PlatformErrorText().find("undefined symbol: socket") != std::string::npos,
             e.PlatformErrorText());
      ExpectText(e.Message(), e.ErrorTitle() + ": " + e.PlatformErrorText());
    }
    // The variable still leads to the stub: the next call raises again, not a crash.
    Expect(!IdWinsock2::socket.Resolved(), "socket left unresolved");
    try {
      // The stub raises before any socket or address is used, so handle 3 and a null address are
      // never looked at.
      IdWinsock2::sendto(3, "x", 1, 0, nullptr, 0);
      Expect(false, "no exception");
    } catch (const EIdWS2StubError& e) {
      ExpectText(e.ErrorTitle(), "Error on call Winsock2 library function sendto");
    }
  };
  EXPECT_IN_FRESH_PROCESS(body(), "");
}

// With no library to load, making the first component raises the load error and leaves no stack. A
// direct entry call then raises the not-initialised call error.
TEST(SocketLibraryStartUp, AMissingLibraryRaisesTheLoadErrorAndCallsRaiseTheCallError) {
  auto body = [] {
    ScopedEnv dir("KORVANTIS_LIBRARY_DIR", "/nonexistent-korvantis-dir");
    TComponent owner(nullptr);
    try {
      TComponent::Create<TIdUDPServer>(&owner);
      Expect(false, "no exception");
    } catch (const EIdWS2StubError& e) {
      ExpectText(e.ErrorTitle(), "Error on loading Winsock2 library (WS2_32.DLL)");
      Expect(e.PlatformError() == 126, "platform error " + std::to_string(e.PlatformError()));
      Expect(e.PlatformErrorText().find(
                 "/nonexistent-korvantis-dir/libkorvantis_ws2_32.so: cannot open shared "
                 "object file") == 0,
             e.PlatformErrorText());
      ExpectText(e.Message(), e.ErrorTitle() + ": " + e.PlatformErrorText());
    }
    Expect(GStack() == nullptr, "no stack");
    try {
      IdWinsock2::socket(2, 2, 0);
      Expect(false, "no exception");
    } catch (const EIdWS2StubError& e) {
      ExpectText(e.Message(),
                 "Error on call Winsock2 library function socket: Either the application has "
                 "not called WSAStartup, or WSAStartup failed.");
      Expect(e.PlatformError() == 10093, "platform error");
    }
    // Once the library can be found, the next component makes the stack.
    unsetenv("KORVANTIS_LIBRARY_DIR");
    TComponent::Create<TIdUDPServer>(&owner);
    Expect(GStack() != nullptr, "stack made after the failure");
  };
  EXPECT_IN_FRESH_PROCESS(body(), "");
}

// The fixture's start-up returns the number given in its environment variable, here 10091.
// Constructing the stack then throws EIdStackInitializationFailed, and the stack is not marked as
// started.
TEST(SocketLibraryStartUp, ARefusedStartUpRaisesTheInitializationError) {
  auto body = [] {
    ScopedEnv dir("KORVANTIS_LIBRARY_DIR", KORVANTIS_WS2_FIXTURE_DIR);
    ScopedEnv result("KORVANTIS_FIXTURE_STARTUP_RESULT", "10091");
    try {
      TIdStackWindows stack;
      Expect(false, "no exception");
    } catch (const EIdStackInitializationFailed& e) {
      ExpectText(e.Message(), "Winsock Initialization Error.");
    }
    Expect(!IdStackWindowsStarted(), "not started");
  };
  EXPECT_IN_FRESH_PROCESS(body(), "");
}

}  // namespace

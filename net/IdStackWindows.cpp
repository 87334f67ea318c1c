/*
 * Implements the socket stack over the Windows Sockets 2 calls that IdWinsock2 wraps, and
 * registers it as the stack the process makes by default. The constructor starts the library once
 * per process and records this in g_started. The finalizer cleans up and unloads the library at
 * program end. Each Stack method turns the base class's address texts and ports into platform
 * address records (MakeAddress, ReadReceived) and passes the call on. Apart from StackLocalName,
 * they return the platform's result as it is, for the caller to check. Message calls carry one
 * packet-information control record: it gives the local address and interface of a received
 * datagram, and sets the source of a sent one.
 */
#include "net/IdStackWindows.h"

#include <algorithm>
#include <cstring>

#include "framework/SysUtils.h"
#include "net/IdResourceStrings.h"
#include "net/IdStackConsts.h"
#include "net/IdWinsock2.h"

namespace {

// Set once the platform start-up has succeeded; never cleared, so a stack made again
// after the last one was freed does not start the library a second time.
std::atomic<bool> g_started{false};

// At program end, after every socket component is gone: the library is cleaned up once
// and unloaded.
struct TSocketLibraryFinalizer {
  ~TSocketLibraryFinalizer() {
    if (g_started.load()) {
      try {
        IdWinsock2::WSACleanup();
      } catch (const Exception&) {
        // the library lacks the call; nothing is left to clean up then
      }
    }
    IdWinsock2::UnloadSocketLibrary();
  }
} g_finalizer;

TSockAddrIn MakeAddress(TIdStack& stack, const std::string& ip, int port, bool empty_is_any) {
  TSockAddrIn a{};
  a.sin_family = WS_AF_INET;
  a.sin_port = stack.StackHostToNet16(static_cast<uint16_t>(port));
  if (!(empty_is_any && ip.empty())) {
    TIdInAddr bytes = stack.TextToAddress(ip);
    std::memcpy(a.sin_addr.s_b, bytes.data(), 4);
  }
  return a;
}

// A null list leaves the set zeroed with count 0. A list longer than WS_FD_SETSIZE raises before
// anything is copied, since fd_array has only that many slots.
void FillSet(TFDSet& set, const TIdStackSocketList* list) {
  std::memset(&set, 0, sizeof set);
  if (!list) return;
  if (list->size() > WS_FD_SETSIZE) throw EIdStackSetSizeExceeded(RSSetSizeExceeded);
  set.fd_count = static_cast<uint32_t>(list->size());
  for (size_t i = 0; i < list->size(); ++i) set.fd_array[i] = (*list)[i];
}

// Replaces the list with the handles select left in the set. Three handles of which one is ready
// come back as that one.
void Refill(TIdStackSocketList* list, const TFDSet& set) {
  if (!list) return;
  list->assign(set.fd_array, set.fd_array + set.fd_count);
}

}  // namespace

// Splits milliseconds into seconds and microseconds: 2500 gives {2, 500000}.
TTimeVal MillisecondsToTimeVal(int AMSec) {
  return TTimeVal{AMSec / 1000, (AMSec % 1000) * 1000};
}

bool IdStackWindowsStarted() {
  return g_started.load();
}

std::unique_ptr<TIdStack> NewIdStackWindows() {
  return std::make_unique<TIdStackWindows>();
}

namespace {

// The stack the process makes unless told otherwise.
[[maybe_unused]] const bool g_registered = (SetGStackClass(&NewIdStackWindows), true);

}  // namespace

TIdStackWindows::TIdStackWindows() {
  // Only the first stack of the process starts the library.
  if (g_started.load()) return;
  TWSAData data{};
  if (IdWinsock2::LoadSocketLibrary(0x0202, &data) != 0)
    throw EIdStackInitializationFailed(RSWinsockInitializationError);
  // Set only after start-up returned 0, so after a failure the next stack made tries again.
  g_started.store(true);
}

TIdStackSocketHandle TIdStackWindows::StackSocket(int AFamily, int AStruct, int AProtocol) {
  return IdWinsock2::socket(AFamily, AStruct, AProtocol);
}

int TIdStackWindows::StackBind(TIdStackSocketHandle AHandle, int AFamily, const std::string& AIP,
                               int APort) {
  // MakeAddress writes the IPv4 family, which AFamily then replaces; the address bytes and port
  // keep the IPv4 layout.
  TSockAddrIn a = MakeAddress(*this, AIP, APort, true);
  a.sin_family = static_cast<uint16_t>(AFamily);
  return IdWinsock2::bind(AHandle, reinterpret_cast<const TSockAddr*>(&a), sizeof a);
}

int TIdStackWindows::StackClose(TIdStackSocketHandle AHandle) {
  return IdWinsock2::closesocket(AHandle);
}

uint16_t TIdStackWindows::StackHostToNet16(uint16_t AValue) {
  return IdWinsock2::htons(AValue);
}
uint16_t TIdStackWindows::StackNetToHost16(uint16_t AValue) {
  return IdWinsock2::ntohs(AValue);
}
uint32_t TIdStackWindows::StackHostToNet32(uint32_t AValue) {
  return IdWinsock2::htonl(AValue);
}
uint32_t TIdStackWindows::StackNetToHost32(uint32_t AValue) {
  return IdWinsock2::ntohl(AValue);
}

int TIdStackWindows::StackRecvFrom(TIdStackSocketHandle AHandle, void* ABuffer, int ALength,
                                   int AFlags, std::string& AFromIP, int& AFromPort) {
  TSockAddrIn from{};
  int len = sizeof from;
  const int result = IdWinsock2::recvfrom(AHandle, static_cast<char*>(ABuffer), ALength, AFlags,
                                          reinterpret_cast<TSockAddr*>(&from), &len);
  // The sender is read from the record whatever the result, from its zeroed start when the receive
  // failed.
  AFromIP = AddressToText(
      {from.sin_addr.s_b[0], from.sin_addr.s_b[1], from.sin_addr.s_b[2], from.sin_addr.s_b[3]});
  AFromPort = StackNetToHost16(from.sin_port);
  return result;
}

namespace {

// Room for the one control record a message call carries.
struct TPacketInfoControl {
  // WSACMsgSpace sizes the room for one TInPktInfo record, header and padding included.
  alignas(8) char bytes[WSACMsgSpace(sizeof(TInPktInfo))];
};

// The sender and the packet information of a received message record.
void ReadReceived(TIdStack& AStack, const TSockAddrIn& AFrom, const TWSAMsg& AMsg,
                  std::string& AFromIP, int& AFromPort, TIdPacketInfo& AInfo) {
  const uint8_t* f = AFrom.sin_addr.s_b;
  AFromIP = AStack.AddressToText({f[0], f[1], f[2], f[3]});
  AFromPort = AStack.StackNetToHost16(AFrom.sin_port);
  // Cleared first, so the message leaves AInfo empty ("not known") in three cases: it has no
  // record, its record is too short, or its record is of another level or type.
  AInfo = {};
  // Control.len holds what the call wrote back, not the room given. Only the first record is read,
  // since the room holds just one.
  if (AMsg.Control.len < WSACMsgSpace(sizeof(TInPktInfo))) return;
  TWSACMsgHdr header;
  std::memcpy(&header, AMsg.Control.buf, sizeof header);
  if (header.cmsg_level != Id_IPPROTO_IP || header.cmsg_type != Id_IP_PKTINFO) return;
  TInPktInfo info;
  std::memcpy(&info, AMsg.Control.buf + sizeof header, sizeof info);
  const uint8_t* a = info.ipi_addr.s_b;
  AInfo.LocalIP = AStack.AddressToText({a[0], a[1], a[2], a[3]});
  AInfo.InterfaceIndex = static_cast<int>(info.ipi_ifindex);
}

}  // namespace

int TIdStackWindows::StackRecvMsg(TIdStackSocketHandle AHandle, void* ABuffer, int ALength,
                                  int AFlags, std::string& AFromIP, int& AFromPort,
                                  TIdPacketInfo& AInfo) {
  TSockAddrIn from{};
  // AFlags goes into the message's flags field rather than into the call.
  TWSABuf data{static_cast<uint32_t>(ALength), static_cast<char*>(ABuffer)};
  TPacketInfoControl control;
  TWSAMsg msg{reinterpret_cast<TSockAddr*>(&from),
              sizeof from,
              &data,
              1,
              {sizeof control.bytes, control.bytes},
              static_cast<uint32_t>(AFlags)};
  uint32_t received = 0;
  const int result = IdWinsock2::WSARecvMsg(AHandle, &msg, &received, nullptr, nullptr);
  ReadReceived(*this, from, msg, AFromIP, AFromPort, AInfo);
  // WSARecvMsg returns 0 on success, so the byte count comes from received.
  return result == SOCKET_ERROR ? SOCKET_ERROR : static_cast<int>(received);
}

int TIdStackWindows::StackRecvMsgBatch(TIdStackSocketHandle AHandle,
                                       TIdReceivedDatagram* ADatagrams, int ACount) {
  // Returns a count after a partial batch. For example, with ACount 3 in one part and 2 datagrams
  // waiting, got is 2, the loop stops and 2 is returned.
  int done = 0;
  // The library takes a bounded batch; a larger one is read in parts while they fill.
  while (done < ACount) {
    const int count = std::min(ACount - done, WSA_MAX_BATCH);
    TSockAddrIn from[WSA_MAX_BATCH];
    TWSABuf data[WSA_MAX_BATCH];
    TPacketInfoControl control[WSA_MAX_BATCH];
    TWSAMsg msgs[WSA_MAX_BATCH];
    uint32_t received[WSA_MAX_BATCH];
    // Each message points at its own address record, buffer and control room. These arrays must
    // outlive the batch call, so they live in the loop body.
    for (int i = 0; i < count; ++i) {
      TIdReceivedDatagram& d = ADatagrams[done + i];
      from[i] = {};
      data[i] = {static_cast<uint32_t>(d.Length), static_cast<char*>(d.Buffer)};
      msgs[i] = {reinterpret_cast<TSockAddr*>(&from[i]),
                 sizeof from[i],
                 &data[i],
                 1,
                 {sizeof control[i].bytes, control[i].bytes},
                 0};
    }
    const int got = IdWinsock2::WSARecvMsgBatch(AHandle, msgs, received, count, 0);
    // A failure in a later part still returns the datagrams already read; only a failure before
    // any datagram gives SOCKET_ERROR.
    if (got == SOCKET_ERROR) return done > 0 ? done : SOCKET_ERROR;
    for (int i = 0; i < got; ++i) {
      TIdReceivedDatagram& d = ADatagrams[done + i];
      ReadReceived(*this, from[i], msgs[i], d.FromIP, d.FromPort, d.Info);
      // The call writes dwFlags back for each message. MSG_TRUNC marks a datagram longer than
      // d.Length, whose Size becomes SOCKET_ERROR as TIdReceivedDatagram documents.
      d.Size = msgs[i].dwFlags & WS_MSG_TRUNC ? SOCKET_ERROR : static_cast<int>(received[i]);
    }
    done += got;
    // A part that came back short means no more were waiting; asking again would wait or fail.
    if (got < count) break;
  }
  return done;
}

int TIdStackWindows::StackSendMsg(TIdStackSocketHandle AHandle, const void* ABuffer, int ALength,
                                  int AFlags, const std::string& AIP, int APort,
                                  const TIdPacketInfo& ASource) {
  // With neither a source address nor an interface, the control record would say nothing, so a
  // plain send is made.
  if (ASource.LocalIP.empty() && ASource.InterfaceIndex == 0)
    return StackSendTo(AHandle, ABuffer, ALength, AFlags, AIP, APort);
  TSockAddrIn to = MakeAddress(*this, AIP, APort, false);
  TWSABuf data{static_cast<uint32_t>(ALength), static_cast<char*>(const_cast<void*>(ABuffer))};
  TPacketInfoControl control{};
  TWSACMsgHdr header{WSACMsgLen(sizeof(TInPktInfo)), Id_IPPROTO_IP, Id_IP_PKTINFO};
  TInPktInfo info{};
  // An empty LocalIP leaves ipi_addr zeroed, which TIdPacketInfo defines as the system's choice.
  if (!ASource.LocalIP.empty()) {
    const TIdInAddr source = TextToAddress(ASource.LocalIP);
    std::memcpy(info.ipi_addr.s_b, source.data(), 4);
  }
  info.ipi_ifindex = static_cast<uint32_t>(ASource.InterfaceIndex);
  std::memcpy(control.bytes, &header, sizeof header);
  std::memcpy(control.bytes + sizeof header, &info, sizeof info);
  TWSAMsg msg{reinterpret_cast<TSockAddr*>(&to),     sizeof to, &data, 1,
              {sizeof control.bytes, control.bytes}, 0};
  uint32_t sent = 0;
  const int result =
      IdWinsock2::WSASendMsg(AHandle, &msg, static_cast<uint32_t>(AFlags), &sent, nullptr, nullptr);
  // WSASendMsg returns 0 on success; the byte count comes from sent.
  return result == SOCKET_ERROR ? SOCKET_ERROR : static_cast<int>(sent);
}

int TIdStackWindows::StackSelect(TIdStackSocketList* ARead, TIdStackSocketList* AWrite,
                                 int ATimeout, TIdStackSocketList* AErrors) {
  TFDSet read, write, errors;
  // All three sets are filled before the wait, so an oversized list raises before anything waits.
  FillSet(read, ARead);
  FillSet(write, AWrite);
  FillSet(errors, AErrors);
  TTimeVal tv{};
  const TTimeVal* timeout = nullptr;
  // Every other value, 0 included, becomes a time-out; 0 makes the call return at once.
  if (ATimeout != IdTimeoutInfinite) {
    tv = MillisecondsToTimeVal(ATimeout);
    timeout = &tv;
  }
  // The first argument is ignored by the platform. A list given as null passes no set.
  const int result = IdWinsock2::select(0, ARead ? &read : nullptr, AWrite ? &write : nullptr,
                                        AErrors ? &errors : nullptr, timeout);
  // Each given list is rewritten from its set whatever select returned.
  Refill(ARead, read);
  Refill(AWrite, write);
  Refill(AErrors, errors);
  return result;
}

int TIdStackWindows::StackSendTo(TIdStackSocketHandle AHandle, const void* ABuffer, int ALength,
                                 int AFlags, const std::string& AIP, int APort) {
  // Unlike StackBind, an empty AIP is not taken as all addresses: TextToAddress raises for it.
  TSockAddrIn to = MakeAddress(*this, AIP, APort, false);
  return IdWinsock2::sendto(AHandle, static_cast<const char*>(ABuffer), ALength, AFlags,
                            reinterpret_cast<const TSockAddr*>(&to), sizeof to);
}

int TIdStackWindows::StackSetOption(TIdStackSocketHandle AHandle, int ALevel, int AOptName,
                                    const void* AOptVal, int AOptLen) {
  return IdWinsock2::setsockopt(AHandle, ALevel, AOptName, static_cast<const char*>(AOptVal),
                                AOptLen);
}

int TIdStackWindows::StackGetOption(TIdStackSocketHandle AHandle, int ALevel, int AOptName,
                                    void* AOptVal, int& AOptLen) {
  return IdWinsock2::getsockopt(AHandle, ALevel, AOptName, static_cast<char*>(AOptVal), &AOptLen);
}

int TIdStackWindows::StackSetBlocking(TIdStackSocketHandle AHandle, bool ABlocking) {
  // FIONBIO takes a nonzero value for non-blocking, hence the inversion.
  uint32_t non_blocking = ABlocking ? 0 : 1;
  return IdWinsock2::ioctlsocket(AHandle, WS_FIONBIO, &non_blocking);
}

int TIdStackWindows::StackShutdown(TIdStackSocketHandle AHandle, int AHow) {
  return IdWinsock2::shutdown(AHandle, AHow);
}

std::string TIdStackWindows::ErrorText(int AErrorNumber) {
  // Only host-not-found has its own text here; every other number gets the base's text.
  if (AErrorNumber == WSAHOST_NOT_FOUND)
    return Format(RSStackError, AErrorNumber, RSStackHOST_NOT_FOUND);
  return TIdStack::ErrorText(AErrorNumber);
}

int TIdStackWindows::StackLastError() {
  return IdWinsock2::WSAGetLastError();
}

void TIdStackWindows::StackLocalName(TIdStackSocketHandle AHandle, int& AFamily, std::string& AIP,
                                     int& APort) {
  TSockAddrIn a{};
  int len = sizeof a;
  // CheckResult raises on failure, so the outputs are written only after a successful call.
  CheckResult(IdWinsock2::getsockname(AHandle, reinterpret_cast<TSockAddr*>(&a), &len));
  AFamily = a.sin_family;
  AIP = AddressToText({a.sin_addr.s_b[0], a.sin_addr.s_b[1], a.sin_addr.s_b[2], a.sin_addr.s_b[3]});
  APort = StackNetToHost16(a.sin_port);
}

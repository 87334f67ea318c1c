// The functions of the socket library under their Windows names. This file must not see
// the POSIX declarations: several of these names are also the C library's.
#include "platform/WinSock2.h"
#include "sockets/PosixSockets.h"

#define WS2_EXPORT extern "C" __attribute__((visibility("default")))

WS2_EXPORT int WSAStartup(uint16_t wVersionRequired, TWSAData* lpWSAData) {
  return ws2::Startup(wVersionRequired, lpWSAData);
}
WS2_EXPORT int WSACleanup() {
  return ws2::Cleanup();
}
WS2_EXPORT int WSAGetLastError() {
  return ws2::LastError();
}
WS2_EXPORT void WSASetLastError(int iError) {
  ws2::SetLastError(iError);
}

WS2_EXPORT TSocket socket(int af, int type, int protocol) {
  return ws2::Socket(af, type, protocol);
}
WS2_EXPORT int bind(TSocket s, const TSockAddr* name, int namelen) {
  return ws2::Bind(s, name, namelen);
}
WS2_EXPORT int getsockname(TSocket s, TSockAddr* name, int* namelen) {
  return ws2::GetSockName(s, name, namelen);
}
WS2_EXPORT int getsockopt(TSocket s, int level, int optname, char* optval, int* optlen) {
  return ws2::GetSockOpt(s, level, optname, optval, optlen);
}
WS2_EXPORT int setsockopt(TSocket s, int level, int optname, const char* optval, int optlen) {
  return ws2::SetSockOpt(s, level, optname, optval, optlen);
}
// The first argument is there for compatibility only, as on the platform.
WS2_EXPORT int select(int, TFDSet* readfds, TFDSet* writefds, TFDSet* exceptfds,
                      const TTimeVal* timeout) {
  return ws2::Select(readfds, writefds, exceptfds, timeout);
}
WS2_EXPORT int recvfrom(TSocket s, char* buf, int len, int flags, TSockAddr* from, int* fromlen) {
  return ws2::RecvFrom(s, buf, len, flags, from, fromlen);
}
WS2_EXPORT int sendto(TSocket s, const char* buf, int len, int flags, const TSockAddr* to,
                      int tolen) {
  return ws2::SendTo(s, buf, len, flags, to, tolen);
}
// The platform hands out its message receive only through an ioctl; here both message
// calls are plain exports, so the stack finds them like every other function.
WS2_EXPORT int WSARecvMsg(TSocket s, TWSAMsg* lpMsg, uint32_t* lpdwNumberOfBytesRecvd,
                          void* lpOverlapped, void* lpCompletionRoutine) {
  return ws2::RecvMsg(s, lpMsg, lpdwNumberOfBytesRecvd, lpOverlapped, lpCompletionRoutine);
}
WS2_EXPORT int WSASendMsg(TSocket s, TWSAMsg* lpMsg, uint32_t dwFlags,
                          uint32_t* lpNumberOfBytesSent, void* lpOverlapped,
                          void* lpCompletionRoutine) {
  return ws2::SendMsg(s, lpMsg, dwFlags, lpNumberOfBytesSent, lpOverlapped, lpCompletionRoutine);
}
// Not a call of the platform's library: the batch receive Linux has, so that a burst is
// read in a few calls rather than one per datagram.
WS2_EXPORT int WSARecvMsgBatch(TSocket s, TWSAMsg* lpMsgs, uint32_t* lpdwNumberOfBytesRecvd,
                               int nCount, uint32_t dwFlags) {
  return ws2::RecvMsgBatch(s, lpMsgs, lpdwNumberOfBytesRecvd, nCount, dwFlags);
}
WS2_EXPORT int ioctlsocket(TSocket s, int32_t cmd, uint32_t* argp) {
  return ws2::IoctlSocket(s, cmd, argp);
}
WS2_EXPORT int shutdown(TSocket s, int how) {
  return ws2::Shutdown(s, how);
}
WS2_EXPORT int closesocket(TSocket s) {
  return ws2::CloseSocket(s);
}

WS2_EXPORT uint16_t htons(uint16_t hostshort) {
  return ws2::Swap16(hostshort);
}
WS2_EXPORT uint16_t ntohs(uint16_t netshort) {
  return ws2::Swap16(netshort);
}
WS2_EXPORT uint32_t htonl(uint32_t hostlong) {
  return ws2::Swap32(hostlong);
}
WS2_EXPORT uint32_t ntohl(uint32_t netlong) {
  return ws2::Swap32(netlong);
}

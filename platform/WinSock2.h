// The binary interface of the Windows Sockets 2 library as this system uses it: the
// types, constants and error numbers that cross between the socket stack and the socket
// library that stands for "WS2_32.DLL". Our own declarations, laid out as on 64-bit
// Windows. Names that POSIX headers define as macros carry a WS_ prefix here, so that
// the library's implementation can include both.
#pragma once

#include <cstddef>
#include <cstdint>

using TSocket = uintptr_t;

constexpr TSocket INVALID_SOCKET = ~TSocket{0};
constexpr int SOCKET_ERROR = -1;

constexpr int WS_AF_INET = 2;
constexpr int WS_SOCK_STREAM = 1;
constexpr int WS_SOCK_DGRAM = 2;
constexpr int WS_IPPROTO_IP = 0;
constexpr int WS_IPPROTO_UDP = 17;
constexpr int WS_SOL_SOCKET = 0xFFFF;
constexpr int WS_SO_REUSEADDR = 0x0004;
constexpr int WS_SO_BROADCAST = 0x0020;
constexpr int WS_SO_SNDBUF = 0x1001;
constexpr int WS_SO_RCVBUF = 0x1002;
constexpr int WS_SO_ERROR = 0x1007;
constexpr int WS_SO_TYPE = 0x1008;
// ioctlsocket commands: non-blocking mode on (argument not 0) or off; bytes waiting.
constexpr int32_t WS_FIONBIO = static_cast<int32_t>(0x8004667E);
constexpr int32_t WS_FIONREAD = 0x4004667F;
// At level WS_IPPROTO_IP: report with each received datagram where it was addressed.
constexpr int WS_IP_PKTINFO = 19;
constexpr int WS_MSG_OOB = 0x1;
constexpr int WS_MSG_PEEK = 0x2;
constexpr int WS_MSG_DONTROUTE = 0x4;
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// A set of at most WS_FD_SETSIZE socket handles, as select takes it.
constexpr unsigned WS_FD_SETSIZE = 64;
struct TFDSet {
  uint32_t fd_count;
  TSocket fd_array[WS_FD_SETSIZE];
};

// The time-out of select: the platform's "long" is 32 bits.
struct TTimeVal {
  int32_t tv_sec;
  int32_t tv_usec;
};

struct TInAddr {
  uint8_t s_b[4];  // most significant first, as on the wire
};

// The 16-byte IPv4 socket address record.
struct TSockAddrIn {
  uint16_t sin_family;
  uint16_t sin_port;  // network byte order
  TInAddr sin_addr;
  uint8_t sin_zero[8];
};
static_assert(sizeof(TSockAddrIn) == 16);

// The generic record the calls take; an IPv4 record is passed in its place.
struct TSockAddr {
  uint16_t sa_family;
  char sa_data[14];
};
static_assert(sizeof(TSockAddr) == 16);

// A buffer of a message call.
struct TWSABuf {
  uint32_t len;
  char* buf;
};

// The record of WSARecvMsg and WSASendMsg: the peer's address, the data buffers and a
// buffer of control records (a TWSACMsgHdr, then its data, each aligned to 8 bytes).
struct TWSAMsg {
  TSockAddr* name;
  int32_t namelen;
  TWSABuf* lpBuffers;
  uint32_t dwBufferCount;
  TWSABuf Control;
  uint32_t dwFlags;
};

struct TWSACMsgHdr {
  uint64_t cmsg_len;  // header and data, without the padding after the data
  int32_t cmsg_level;
  int32_t cmsg_type;
};
static_assert(sizeof(TWSACMsgHdr) == 16);

constexpr size_t WSACMsgAlign(size_t n) {
  return (n + 7) & ~size_t{7};
}
// Room a control record with ADataSize bytes of data takes in the control buffer.
constexpr size_t WSACMsgSpace(size_t ADataSize) {
  return sizeof(TWSACMsgHdr) + WSACMsgAlign(ADataSize);
}
constexpr size_t WSACMsgLen(size_t ADataSize) {
  return sizeof(TWSACMsgHdr) + ADataSize;
}
inline uint8_t* WSACMsgData(TWSACMsgHdr* AHeader) {
  return reinterpret_cast<uint8_t*>(AHeader) + sizeof(TWSACMsgHdr);
}

// The WS_IP_PKTINFO record. Received: ipi_addr is the local address the datagram was
// for; for a broadcast it is the address of the interface it arrived on, the address a
// reply leaves from. Sent: ipi_addr is the source address to use (0: the system's
// choice), ipi_ifindex the interface to leave by (0: by route).
struct TInPktInfo {
  TInAddr ipi_addr;
  uint32_t ipi_ifindex;
};
static_assert(sizeof(TInPktInfo) == 8);

// Set in TWSAMsg::dwFlags by a receive: the data, or the control records, did not fit.
constexpr uint32_t WS_MSG_TRUNC = 0x0100;
constexpr uint32_t WS_MSG_CTRUNC = 0x0200;

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;
struct TWSAData {
  uint16_t wVersion;
  uint16_t wHighVersion;
  uint16_t iMaxSockets;
  uint16_t iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};

// Error numbers.
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSASYSCALLFAILURE = 10107;
constexpr int WSAHOST_NOT_FOUND = 11001;

// The platform's own description of WSANOTINITIALISED, the one socket error number that
// is reported while no socket library is there to describe it.
inline constexpr const char* kWSANotInitialisedText =
    "Either the application has not called WSAStartup, or WSAStartup failed.";

// Signatures of the library's functions, as the socket stack calls them.
using TWSAStartupProc = int (*)(uint16_t wVersionRequired, TWSAData* lpWSAData);
using TWSACleanupProc = int (*)();
using TWSAGetLastErrorProc = int (*)();
using TWSASetLastErrorProc = void (*)(int iError);
using TSocketProc = TSocket (*)(int af, int type, int protocol);
using TBindProc = int (*)(TSocket s, const TSockAddr* name, int namelen);
using TGetSockNameProc = int (*)(TSocket s, TSockAddr* name, int* namelen);
using TGetSockOptProc = int (*)(TSocket s, int level, int optname, char* optval, int* optlen);
using TSetSockOptProc = int (*)(TSocket s, int level, int optname, const char* optval, int optlen);
using TSelectProc = int (*)(int nfds, TFDSet* readfds, TFDSet* writefds, TFDSet* exceptfds,
                            const TTimeVal* timeout);
using TRecvFromProc = int (*)(TSocket s, char* buf, int len, int flags, TSockAddr* from,
                              int* fromlen);
using TSendToProc = int (*)(TSocket s, const char* buf, int len, int flags, const TSockAddr* to,
                            int tolen);
// The overlapped arguments are there for the signature's sake: only null is taken.
using TWSARecvMsgProc = int (*)(TSocket s, TWSAMsg* lpMsg, uint32_t* lpdwNumberOfBytesRecvd,
                                void* lpOverlapped, void* lpCompletionRoutine);
using TWSASendMsgProc = int (*)(TSocket s, TWSAMsg* lpMsg, uint32_t dwFlags,
                                uint32_t* lpNumberOfBytesSent, void* lpOverlapped,
                                void* lpCompletionRoutine);
// Most records one WSARecvMsgBatch takes.
constexpr int WSA_MAX_BATCH = 64;
// The library's own batch receive: up to nCount (at most WSA_MAX_BATCH) datagrams, each into its
// record of lpMsgs as WSARecvMsg fills one, its length in lpdwNumberOfBytesRecvd; returns how many
// were received, fewer than nCount when no more were waiting. A datagram longer than its
// buffers is counted with WS_MSG_TRUNC set in its record.
using TWSARecvMsgBatchProc = int (*)(TSocket s, TWSAMsg* lpMsgs, uint32_t* lpdwNumberOfBytesRecvd,
                                     int nCount, uint32_t dwFlags);
using TIoctlSocketProc = int (*)(TSocket s, int32_t cmd, uint32_t* argp);
using TShutdownProc = int (*)(TSocket s, int how);
using TCloseSocketProc = int (*)(TSocket s);
using THtonsProc = uint16_t (*)(uint16_t hostshort);
using TNtohsProc = uint16_t (*)(uint16_t netshort);
using THtonlProc = uint32_t (*)(uint32_t hostlong);
using TNtohlProc = uint32_t (*)(uint32_t netlong);

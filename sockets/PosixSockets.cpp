#include "sockets/PosixSockets.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gnu/lib-names.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

namespace ws2 {
namespace {

// The C library's socket calls, taken from the C library itself: this library exports
// functions of the same names, and a plain call could land on them instead.
struct CLibrary {
  decltype(&::socket) socket;
  decltype(&::bind) bind;
  decltype(&::getsockname) getsockname;
  decltype(&::getsockopt) getsockopt;
  decltype(&::setsockopt) setsockopt;
  decltype(&::recvfrom) recvfrom;
  decltype(&::sendto) sendto;
  decltype(&::recvmsg) recvmsg;
  decltype(&::sendmsg) sendmsg;
  decltype(&::recvmmsg) recvmmsg;
  decltype(&::shutdown) shutdown;
};

template <class F>
F Find(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

const CLibrary& C() {
  static const CLibrary lib = [] {
    void* h = dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);
    CLibrary c{};
    c.socket = Find<decltype(c.socket)>(h, "socket");
    c.bind = Find<decltype(c.bind)>(h, "bind");
    c.getsockname = Find<decltype(c.getsockname)>(h, "getsockname");
    c.getsockopt = Find<decltype(c.getsockopt)>(h, "getsockopt");
    c.setsockopt = Find<decltype(c.setsockopt)>(h, "setsockopt");
    c.recvfrom = Find<decltype(c.recvfrom)>(h, "recvfrom");
    c.sendto = Find<decltype(c.sendto)>(h, "sendto");
    c.recvmsg = Find<decltype(c.recvmsg)>(h, "recvmsg");
    c.sendmsg = Find<decltype(c.sendmsg)>(h, "sendmsg");
    c.recvmmsg = Find<decltype(c.recvmmsg)>(h, "recvmmsg");
    c.shutdown = Find<decltype(c.shutdown)>(h, "shutdown");
    // The handle is kept: the C library stays loaded as long as the process.
    return c;
  }();
  return lib;
}

// Number of successful start-ups not yet matched by a clean-up.
std::atomic<int> g_startups{0};
// The platform keeps the last socket error per thread. In the static TLS block: a block
// of the dynamic kind would dangle in every thread once the library is unloaded.
[[gnu::tls_model("initial-exec")]] thread_local int t_last_error = 0;

int Fail(int error) {
  t_last_error = error;
  return SOCKET_ERROR;
}

int SocketType(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  if (C().getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return 0;
  return type;
}

// The Windows Sockets number for a POSIX error of a call on socket fd (-1: none).
int MapErrno(int err, int fd) {
  switch (err) {
    case EINTR:
      return WSAEINTR;
    case EBADF:
      return WSAEBADF;
    case EACCES:
    case EPERM:
      return WSAEACCES;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    case EMFILE:
    case ENFILE:
      return WSAEMFILE;
    case EAGAIN:
      return WSAEWOULDBLOCK;
    case EINPROGRESS:
      return WSAEINPROGRESS;
    case EALREADY:
      return WSAEALREADY;
    case ENOTSOCK:
      return WSAENOTSOCK;
    case EDESTADDRREQ:
      return WSAEDESTADDRREQ;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case EPROTOTYPE:
      return WSAEPROTOTYPE;
    case ENOPROTOOPT:
      return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
      return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
      return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
      return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
      return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
      return WSAEADDRNOTAVAIL;
    case ENETDOWN:
      return WSAENETDOWN;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ENETRESET:
      return WSAENETRESET;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ECONNRESET:
      return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
      return WSAENOBUFS;
    case EISCONN:
      return WSAEISCONN;
    case ENOTCONN:
      return WSAENOTCONN;
    case EPIPE:
    case ESHUTDOWN:
      return WSAESHUTDOWN;
    case ETOOMANYREFS:
      return WSAETOOMANYREFS;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    // A refused datagram comes back as a reset on the platform.
    case ECONNREFUSED:
      return fd >= 0 && SocketType(fd) == SOCK_DGRAM ? WSAECONNRESET : WSAECONNREFUSED;
    case ELOOP:
      return WSAELOOP;
    case ENAMETOOLONG:
      return WSAENAMETOOLONG;
    case EHOSTDOWN:
      return WSAEHOSTDOWN;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    case ENOTEMPTY:
      return WSAENOTEMPTY;
    case EUSERS:
      return WSAEUSERS;
    case EDQUOT:
      return WSAEDQUOT;
    case ESTALE:
      return WSAESTALE;
    case EREMOTE:
      return WSAEREMOTE;
    default:
      return WSASYSCALLFAILURE;
  }
}

int FailErrno(int fd) {
  return Fail(MapErrno(errno, fd));
}

bool Started() {
  return g_startups.load() > 0;
}

// The descriptor behind a handle, or -1 when the value cannot be one.
int Fd(TSocket s) {
  return s <= static_cast<TSocket>(INT_MAX) ? static_cast<int>(s) : -1;
}

int MapFlags(int flags, int& out) {
  constexpr int known = WS_MSG_OOB | WS_MSG_PEEK | WS_MSG_DONTROUTE;
  if (flags & ~known) return Fail(WSAEOPNOTSUPP);
  out = 0;
  if (flags & WS_MSG_OOB) out |= MSG_OOB;
  if (flags & WS_MSG_PEEK) out |= MSG_PEEK;
  if (flags & WS_MSG_DONTROUTE) out |= MSG_DONTROUTE;
  return 0;
}

sockaddr_in ToPosix(const TSockAddrIn& a) {
  sockaddr_in p{};
  p.sin_family = AF_INET;
  p.sin_port = a.sin_port;
  std::memcpy(&p.sin_addr, a.sin_addr.s_b, 4);
  return p;
}

TSockAddrIn FromPosix(const sockaddr_in& p) {
  TSockAddrIn a{};
  a.sin_family = WS_AF_INET;
  a.sin_port = p.sin_port;
  std::memcpy(a.sin_addr.s_b, &p.sin_addr, 4);
  return a;
}

// Reads an IPv4 record given by the caller; returns 0 or fails with the platform's error.
int ReadAddress(const TSockAddr* name, int namelen, sockaddr_in& out) {
  if (!name || namelen < static_cast<int>(sizeof(TSockAddrIn))) return Fail(WSAEFAULT);
  TSockAddrIn a;
  std::memcpy(&a, name, sizeof a);
  if (a.sin_family != WS_AF_INET) return Fail(WSAEAFNOSUPPORT);
  out = ToPosix(a);
  return 0;
}

int WriteAddress(const sockaddr_in& in, TSockAddr* name, int* namelen) {
  if (!name || !namelen || *namelen < static_cast<int>(sizeof(TSockAddrIn))) return Fail(WSAEFAULT);
  TSockAddrIn a = FromPosix(in);
  std::memcpy(name, &a, sizeof a);
  *namelen = sizeof a;
  return 0;
}

// The socket-level options the platform offers here, as (level, name) on POSIX.
bool MapOption(int level, int optname, int& plevel, int& pname) {
  if (level == WS_IPPROTO_IP && optname == WS_IP_PKTINFO) {
    plevel = IPPROTO_IP;
    pname = IP_PKTINFO;
    return true;
  }
  if (level != WS_SOL_SOCKET) return false;
  plevel = SOL_SOCKET;
  switch (optname) {
    case WS_SO_REUSEADDR:
      pname = SO_REUSEADDR;
      return true;
    case WS_SO_BROADCAST:
      pname = SO_BROADCAST;
      return true;
    case WS_SO_SNDBUF:
      pname = SO_SNDBUF;
      return true;
    case WS_SO_RCVBUF:
      pname = SO_RCVBUF;
      return true;
    case WS_SO_ERROR:
      pname = SO_ERROR;
      return true;
    case WS_SO_TYPE:
      pname = SO_TYPE;
      return true;
    default:
      return false;
  }
}

}  // namespace

int Startup(uint16_t version, TWSAData* data) {
  const int major = version & 0xFF, minor = version >> 8;
  if (!data) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  data->wHighVersion = 0x0202;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  data->wVersion = (major > 2 || (major == 2 && minor >= 2)) ? uint16_t{0x0202} : version;
  data->iMaxSockets = 0;  // no fixed limit, as on later platforms
  data->iMaxUdpDg = 0;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  ++g_startups;
  return 0;
}

int Cleanup() {
  int n = g_startups.load();
  while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0 ? 0 : Fail(WSANOTINITIALISED);
}

int LastError() {
  return t_last_error;
}
void SetLastError(int error) {
  t_last_error = error;
}

TSocket Socket(int af, int type, int protocol) {
  if (!Started()) return Fail(WSANOTINITIALISED), INVALID_SOCKET;
  if (af != WS_AF_INET) return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
  if (type != WS_SOCK_DGRAM && type != WS_SOCK_STREAM)
    return Fail(WSAESOCKTNOSUPPORT), INVALID_SOCKET;
  const int ptype = type == WS_SOCK_DGRAM ? SOCK_DGRAM : SOCK_STREAM;
  int fd = C().socket(AF_INET, ptype | SOCK_CLOEXEC, protocol);
  if (fd < 0) return FailErrno(-1), INVALID_SOCKET;
  return static_cast<TSocket>(fd);
}

// No address reuse is ever asked for here: a second bind of a bound port fails.
int Bind(TSocket s, const TSockAddr* name, int namelen) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  sockaddr_in a;
  if (ReadAddress(name, namelen, a) != 0) return SOCKET_ERROR;
  if (C().bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return FailErrno(fd);
  return 0;
}

int GetSockName(TSocket s, TSockAddr* name, int* namelen) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (C().getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return FailErrno(fd);
  if (a.sin_family != AF_INET) return Fail(WSAEAFNOSUPPORT);
  return WriteAddress(a, name, namelen);
}

int GetSockOpt(TSocket s, int level, int optname, char* optval, int* optlen) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  int plevel, pname;
  if (!MapOption(level, optname, plevel, pname)) return Fail(WSAENOPROTOOPT);
  if (!optval || !optlen || *optlen < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
  int value = 0;
  socklen_t len = sizeof value;
  if (C().getsockopt(fd, plevel, pname, &value, &len) != 0) return FailErrno(fd);
  if (pname == SO_ERROR) value = value ? MapErrno(value, fd) : 0;
  if (pname == SO_TYPE) value = value == SOCK_DGRAM ? WS_SOCK_DGRAM : WS_SOCK_STREAM;
  // The platform reports the room for data it was given; Linux counts its own
  // bookkeeping in as well, doubling what was set.
  if (pname == SO_RCVBUF || pname == SO_SNDBUF) value /= 2;
  std::memcpy(optval, &value, sizeof value);
  *optlen = sizeof value;
  return 0;
}

int SetSockOpt(TSocket s, int level, int optname, const char* optval, int optlen) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  int plevel, pname;
  if (!MapOption(level, optname, plevel, pname) || pname == SO_ERROR || pname == SO_TYPE)
    return Fail(WSAENOPROTOOPT);
  if (!optval || optlen < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
  int value;
  std::memcpy(&value, optval, sizeof value);
  if (pname == SO_BROADCAST || pname == SO_REUSEADDR) value = value != 0;
  if (C().setsockopt(fd, plevel, pname, &value, sizeof value) != 0) return FailErrno(fd);
  return 0;
}

int Select(TFDSet* readfds, TFDSet* writefds, TFDSet* exceptfds, const TTimeVal* timeout) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  TFDSet* sets[3] = {readfds, writefds, exceptfds};
  constexpr short kWanted[3] = {POLLIN, POLLOUT, POLLPRI};
  pollfd fds[3 * WS_FD_SETSIZE];
  int owner[3 * WS_FD_SETSIZE];
  nfds_t n = 0;
  for (int k = 0; k < 3; ++k) {
    if (!sets[k]) continue;
    if (sets[k]->fd_count > WS_FD_SETSIZE) return Fail(WSAEINVAL);
    for (uint32_t i = 0; i < sets[k]->fd_count; ++i) {
      const int fd = Fd(sets[k]->fd_array[i]);
      if (fd < 0) return Fail(WSAENOTSOCK);
      fds[n] = pollfd{fd, kWanted[k], 0};
      owner[n++] = k;
    }
  }
  // The platform refuses a wait on nothing.
  if (n == 0) return Fail(WSAEINVAL);
  if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return Fail(WSAEINVAL);

  using Clock = std::chrono::steady_clock;
  const bool forever = timeout == nullptr;
  const auto deadline =
      Clock::now() + (forever ? Clock::duration::zero()
                              : std::chrono::seconds(timeout ? timeout->tv_sec : 0) +
                                    std::chrono::microseconds(timeout ? timeout->tv_usec : 0));
  int rc;
  for (;;) {
    int wait_ms = -1;
    if (!forever) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait_ms = left < 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    rc = poll(fds, n, wait_ms);
    if (rc >= 0 || errno != EINTR) break;  // signals do not cut the platform's wait short
  }
  auto clear = [&] {
    for (TFDSet* set : sets)
      if (set) set->fd_count = 0;
  };
  if (rc < 0) {
    clear();
    return FailErrno(-1);
  }
  for (nfds_t i = 0; i < n; ++i)
    if (fds[i].revents & POLLNVAL) {
      clear();
      return Fail(WSAENOTSOCK);
    }
  // Refill each set with the handles that are ready, keeping their order.
  int ready = 0;
  uint32_t kept[3] = {0, 0, 0};
  for (nfds_t i = 0; i < n; ++i) {
    const int k = owner[i];
    short hit = fds[i].revents;
    // A pending error or a closed socket makes a receive return at once: readable.
    if (k == 0) hit &= POLLIN | POLLERR | POLLHUP;
    if (k == 1) hit &= POLLOUT | POLLERR | POLLHUP;
    if (k == 2) hit &= POLLPRI;
    if (hit) {
      sets[k]->fd_array[kept[k]++] = static_cast<TSocket>(fds[i].fd);
      ++ready;
    }
  }
  for (int k = 0; k < 3; ++k)
    if (sets[k]) sets[k]->fd_count = kept[k];
  return ready;
}

// The checks a datagram transfer starts with: started, a socket, known flags and a
// buffer for len bytes. Gives the descriptor and the platform's flags, or fails.
int BeginTransfer(TSocket s, int flags, const void* buf, int len, int& fd, int& pflags) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (MapFlags(flags, pflags) != 0) return SOCKET_ERROR;
  if (len < 0 || (len > 0 && !buf)) return Fail(WSAEFAULT);
  return 0;
}

// The checks a message call starts with: started, a socket, a record, no overlapped
// operation and known flags. Gives the descriptor and the platform's flags, or fails.
int BeginMessageCall(TSocket s, const void* msg, bool overlapped, int flags, int& fd, int& pflags) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (!msg) return Fail(WSAEFAULT);
  if (overlapped) return Fail(WSAEOPNOTSUPP);
  return MapFlags(flags, pflags);
}

// A datagram longer than the buffer fails the receive with WSAEMSGSIZE and is gone.
int RecvFrom(TSocket s, char* buf, int len, int flags, TSockAddr* from, int* fromlen) {
  int fd, pflags;
  if (BeginTransfer(s, flags, buf, len, fd, pflags) != 0) return SOCKET_ERROR;
  if (from && (!fromlen || *fromlen < static_cast<int>(sizeof(TSockAddrIn))))
    return Fail(WSAEFAULT);
  sockaddr_in a{};
  socklen_t alen = sizeof a;
  ssize_t n;
  do {
    n = C().recvfrom(fd, buf, static_cast<size_t>(len), pflags | MSG_TRUNC,
                     reinterpret_cast<sockaddr*>(&a), &alen);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno(fd);
  if (from && alen >= sizeof(sockaddr_in) && a.sin_family == AF_INET)
    WriteAddress(a, from, fromlen);
  else if (from)
    *fromlen = 0;
  if (n > len && SocketType(fd) == SOCK_DGRAM) return Fail(WSAEMSGSIZE);
  return static_cast<int>(n);
}

int SendTo(TSocket s, const char* buf, int len, int flags, const TSockAddr* to, int tolen) {
  int fd, pflags;
  if (BeginTransfer(s, flags, buf, len, fd, pflags) != 0) return SOCKET_ERROR;
  sockaddr_in a{};
  const sockaddr* dest = nullptr;
  socklen_t dlen = 0;
  if (to) {
    if (ReadAddress(to, tolen, a) != 0) return SOCKET_ERROR;
    dest = reinterpret_cast<const sockaddr*>(&a);
    dlen = sizeof a;
  }
  ssize_t n;
  do {
    n = C().sendto(fd, buf, static_cast<size_t>(len), pflags | MSG_NOSIGNAL, dest, dlen);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno(fd);
  return static_cast<int>(n);
}

namespace {

// The data buffers of a call: on the stack as long as there are no more than a batch has
// records, so that the common call allocates nothing.
class IovecList {
 public:
  void push_back(const iovec& v) {
    if (size_ < kInline) {
      inline_[size_] = v;
    } else {
      if (size_ == kInline) heap_.assign(inline_, inline_ + kInline);
      heap_.push_back(v);
    }
    ++size_;
  }
  iovec* data() { return size_ > kInline ? heap_.data() : inline_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kInline = WSA_MAX_BATCH;
  iovec inline_[kInline];
  std::vector<iovec> heap_;
  size_t size_ = 0;
};

// The data buffers of a message record as the platform's, appended to iov, with their
// total length.
int GatherBuffers(const TWSAMsg& msg, IovecList& iov, size_t& total) {
  if (msg.dwBufferCount > 0 && !msg.lpBuffers) return Fail(WSAEFAULT);
  if (msg.dwBufferCount > IOV_MAX) return Fail(WSAEINVAL);
  total = 0;
  for (uint32_t i = 0; i < msg.dwBufferCount; ++i) {
    const TWSABuf& b = msg.lpBuffers[i];
    if (b.len > 0 && !b.buf) return Fail(WSAEFAULT);
    iov.push_back({b.buf, b.len});
    total += b.len;
  }
  if (total > INT_MAX) return Fail(WSAEINVAL);
  return 0;
}

// The one control record this library knows, translated into ACtrl; the WS_MSG_CTRUNC
// flag when it does not fit.
void WritePacketInfo(const in_pktinfo& info, TWSAMsg& msg) {
  if (!msg.Control.buf || msg.Control.len < WSACMsgSpace(sizeof(TInPktInfo))) {
    msg.Control.len = 0;
    msg.dwFlags |= WS_MSG_CTRUNC;
    return;
  }
  auto* header = reinterpret_cast<TWSACMsgHdr*>(msg.Control.buf);
  header->cmsg_len = WSACMsgLen(sizeof(TInPktInfo));
  header->cmsg_level = WS_IPPROTO_IP;
  header->cmsg_type = WS_IP_PKTINFO;
  TInPktInfo out{};
  // The local address the datagram reached; for a broadcast, the arrival interface's
  // address, which is what a reply needs as its source.
  std::memcpy(out.ipi_addr.s_b, &info.ipi_spec_dst.s_addr, 4);
  out.ipi_ifindex = static_cast<uint32_t>(info.ipi_ifindex);
  std::memcpy(WSACMsgData(header), &out, sizeof out);
  msg.Control.len = static_cast<uint32_t>(WSACMsgSpace(sizeof(TInPktInfo)));
}

// Room for the one control record a message call carries.
struct alignas(cmsghdr) TPacketInfoRoom {
  char bytes[CMSG_SPACE(sizeof(in_pktinfo))];
};

// A receive's message record ready for the call: the caller's buffers in iov (appended),
// the sender into from, the control record into control. Returns the buffers' total, or
// -1 having failed with the platform's error.
ssize_t PrepareReceive(const TWSAMsg& msg, msghdr& m, IovecList& iov, sockaddr_in& from,
                       TPacketInfoRoom& control) {
  if (msg.name && msg.namelen < static_cast<int>(sizeof(TSockAddrIn))) return Fail(WSAEFAULT), -1;
  size_t total;
  if (GatherBuffers(msg, iov, total) != 0) return -1;
  m = {};
  m.msg_name = &from;
  m.msg_namelen = sizeof from;
  m.msg_iovlen = msg.dwBufferCount;
  m.msg_control = control.bytes;
  m.msg_controllen = sizeof control.bytes;
  return static_cast<ssize_t>(total);
}

// The platform's record filled from what the receive of n bytes gave; false when the
// datagram did not fit in the buffers' total (WS_MSG_TRUNC is then set).
bool FinishReceive(int fd, const msghdr& m, const sockaddr_in& from, size_t n, size_t total,
                   TWSAMsg& msg) {
  msg.dwFlags = 0;
  if (msg.name) {
    if (m.msg_namelen >= sizeof from && from.sin_family == AF_INET)
      WriteAddress(from, msg.name, &msg.namelen);
    else
      msg.namelen = 0;
  }
  const uint32_t control_room = msg.Control.len;
  msg.Control.len = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&m), c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info;
    std::memcpy(&info, CMSG_DATA(c), sizeof info);
    msg.Control.len = control_room;
    WritePacketInfo(info, msg);
  }
  if (n > total && SocketType(fd) == SOCK_DGRAM) {
    msg.dwFlags |= WS_MSG_TRUNC;
    return false;
  }
  return true;
}

}  // namespace

int RecvMsg(TSocket s, TWSAMsg* msg, uint32_t* received, void* overlapped, void* completion) {
  int fd, pflags;
  if (BeginMessageCall(s, msg, overlapped || completion, msg ? static_cast<int>(msg->dwFlags) : 0,
                       fd, pflags) != 0)
    return SOCKET_ERROR;
  IovecList iov;
  sockaddr_in from{};
  TPacketInfoRoom control;
  msghdr m;
  const ssize_t total = PrepareReceive(*msg, m, iov, from, control);
  if (total < 0) return SOCKET_ERROR;
  m.msg_iov = iov.data();
  ssize_t n;
  do {
    n = C().recvmsg(fd, &m, pflags | MSG_TRUNC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno(fd);
  if (!FinishReceive(fd, m, from, static_cast<size_t>(n), static_cast<size_t>(total), *msg))
    return Fail(WSAEMSGSIZE);
  if (received) *received = static_cast<uint32_t>(n);
  return 0;
}

int RecvMsgBatch(TSocket s, TWSAMsg* msgs, uint32_t* received, int count, uint32_t flags) {
  int fd, pflags;
  if (BeginMessageCall(s, msgs && received ? msgs : nullptr, false, static_cast<int>(flags), fd,
                       pflags) != 0)
    return SOCKET_ERROR;
  if (count <= 0 || count > WSA_MAX_BATCH) return Fail(WSAEINVAL);
  // On the stack: a batch is read many times a second.
  const size_t n = static_cast<size_t>(count);
  mmsghdr m[WSA_MAX_BATCH];
  sockaddr_in from[WSA_MAX_BATCH];
  TPacketInfoRoom control[WSA_MAX_BATCH];
  size_t total[WSA_MAX_BATCH];
  IovecList iov;
  for (size_t i = 0; i < n; ++i) {
    const ssize_t t = PrepareReceive(msgs[i], m[i].msg_hdr, iov, from[i], control[i]);
    if (t < 0) return SOCKET_ERROR;
    total[i] = static_cast<size_t>(t);
    m[i].msg_len = 0;
  }
  // The buffers' places are known once all are gathered.
  for (size_t i = 0, next = 0; i < n; next += m[i].msg_hdr.msg_iovlen, ++i)
    m[i].msg_hdr.msg_iov = iov.data() + next;
  int got;
  do {
    // Waits for the first datagram only (as the socket's mode says), then takes those
    // already there: a blocking socket never waits for the batch to fill.
    got =
        C().recvmmsg(fd, m, static_cast<unsigned>(n), pflags | MSG_TRUNC | MSG_WAITFORONE, nullptr);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return FailErrno(fd);
  for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
    const size_t length = m[i].msg_len;
    FinishReceive(fd, m[i].msg_hdr, from[i], length, total[i], msgs[i]);
    received[i] = static_cast<uint32_t>(std::min(length, total[i]));
  }
  return got;
}

int SendMsg(TSocket s, TWSAMsg* msg, uint32_t flags, uint32_t* sent, void* overlapped,
            void* completion) {
  int fd, pflags;
  if (BeginMessageCall(s, msg, overlapped || completion, static_cast<int>(flags), fd, pflags) != 0)
    return SOCKET_ERROR;
  IovecList iov;
  size_t total;
  if (GatherBuffers(*msg, iov, total) != 0) return SOCKET_ERROR;
  sockaddr_in to{};
  msghdr m{};
  if (msg->name) {
    if (ReadAddress(msg->name, msg->namelen, to) != 0) return SOCKET_ERROR;
    m.msg_name = &to;
    m.msg_namelen = sizeof to;
  }
  m.msg_iov = iov.data();
  m.msg_iovlen = iov.size();
  TPacketInfoRoom control{};
  if (msg->Control.len > 0) {
    if (!msg->Control.buf || msg->Control.len < WSACMsgLen(0)) return Fail(WSAEFAULT);
    // Only the one record this library knows; any other is refused, not ignored.
    TWSACMsgHdr header;
    std::memcpy(&header, msg->Control.buf, sizeof header);
    if (header.cmsg_level != WS_IPPROTO_IP || header.cmsg_type != WS_IP_PKTINFO ||
        header.cmsg_len != WSACMsgLen(sizeof(TInPktInfo)) || msg->Control.len < header.cmsg_len)
      return Fail(WSAEINVAL);
    TInPktInfo in;
    std::memcpy(&in, msg->Control.buf + sizeof header, sizeof in);
    cmsghdr* c = reinterpret_cast<cmsghdr*>(control.bytes);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo out{};
    out.ipi_ifindex = static_cast<int>(in.ipi_ifindex);
    std::memcpy(&out.ipi_spec_dst.s_addr, in.ipi_addr.s_b, 4);
    std::memcpy(CMSG_DATA(c), &out, sizeof out);
    m.msg_control = control.bytes;
    m.msg_controllen = sizeof control.bytes;
  }
  ssize_t n;
  do {
    n = C().sendmsg(fd, &m, pflags | MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno(fd);
  if (sent) *sent = static_cast<uint32_t>(n);
  return 0;
}

int IoctlSocket(TSocket s, int32_t cmd, uint32_t* argp) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  const int fd = Fd(s);
  if (fd < 0 || SocketType(fd) == 0) return Fail(WSAENOTSOCK);
  if (!argp) return Fail(WSAEFAULT);
  if (cmd == WS_FIONBIO) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, *argp ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0)
      return FailErrno(fd);
    return 0;
  }
  if (cmd == WS_FIONREAD) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) return FailErrno(fd);
    *argp = static_cast<uint32_t>(waiting);
    return 0;
  }
  return Fail(WSAEINVAL);
}

int Shutdown(TSocket s, int how) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH) return Fail(WSAEINVAL);
  const int phow = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
  if (C().shutdown(fd, phow) != 0) return FailErrno(fd);
  return 0;
}

int CloseSocket(TSocket s) {
  if (!Started()) return Fail(WSANOTINITIALISED);
  const int fd = Fd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  // Only sockets are closed here, never another kind of descriptor.
  int type = 0;
  socklen_t len = sizeof type;
  if (C().getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return FailErrno(-1);
  // On the platform a wait on a socket ends when another thread closes it. A datagram
  // socket shut down for both directions reads as readable to every waiting select;
  // closing alone would leave them asleep.
  if (type == SOCK_DGRAM) C().shutdown(fd, SHUT_RDWR);
  if (close(fd) != 0 && errno != EINTR) return FailErrno(-1);
  return 0;
}

uint16_t Swap16(uint16_t v) {
  if constexpr (std::endian::native == std::endian::big) return v;
  return static_cast<uint16_t>((v << 8) | (v >> 8));
}

uint32_t Swap32(uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) return v;
  return __builtin_bswap32(v);
}

}  // namespace ws2

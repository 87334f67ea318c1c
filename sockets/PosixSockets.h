// The socket library's work over POSIX sockets, behind the exported Windows names.
// Each call follows the Windows Sockets contract: handles are TSocket values, failures
// return SOCKET_ERROR (or INVALID_SOCKET) and leave a Windows Sockets error number as
// the calling thread's last error.
#pragma once

#include "platform/WinSock2.h"

namespace ws2 {

int Startup(uint16_t version, TWSAData* data);
int Cleanup();
int LastError();
void SetLastError(int error);

TSocket Socket(int af, int type, int protocol);
int Bind(TSocket s, const TSockAddr* name, int namelen);
int GetSockName(TSocket s, TSockAddr* name, int* namelen);
int GetSockOpt(TSocket s, int level, int optname, char* optval, int* optlen);
int SetSockOpt(TSocket s, int level, int optname, const char* optval, int optlen);
int Select(TFDSet* readfds, TFDSet* writefds, TFDSet* exceptfds, const TTimeVal* timeout);
int RecvFrom(TSocket s, char* buf, int len, int flags, TSockAddr* from, int* fromlen);
int SendTo(TSocket s, const char* buf, int len, int flags, const TSockAddr* to, int tolen);
// Message receive and send with the WS_IP_PKTINFO record as the one control record.
int RecvMsg(TSocket s, TWSAMsg* msg, uint32_t* received, void* overlapped, void* completion);
int SendMsg(TSocket s, TWSAMsg* msg, uint32_t flags, uint32_t* sent, void* overlapped,
            void* completion);
// Up to count (at most WSA_MAX_BATCH) datagrams, each into its record as RecvMsg fills one and its
// length into received[i]; the number received. Waits for the first only as the socket's mode says,
// then takes those already waiting: fewer than count means no more were there, or the
// next receive failed, which the next call reports. A datagram longer than its buffers
// is counted with WS_MSG_TRUNC set, its length being what was kept.
int RecvMsgBatch(TSocket s, TWSAMsg* msgs, uint32_t* received, int count, uint32_t flags);
// WS_FIONBIO and WS_FIONREAD only.
int IoctlSocket(TSocket s, int32_t cmd, uint32_t* argp);
int Shutdown(TSocket s, int how);
int CloseSocket(TSocket s);

uint16_t Swap16(uint16_t v);
uint32_t Swap32(uint32_t v);

}  // namespace ws2

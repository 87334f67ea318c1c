// The Windows Sockets 2 library, loaded at run time by name. Each of its functions is
// called through a function variable that first points at a stub: the stub looks the
// function up in the loaded library, stores the address in the variable and continues
// into it, so every later call goes straight to the library.
#pragma once

#include <atomic>
#include <string>

#include "net/IdException.h"
#include "platform/WinSock2.h"
#include "platform/WinTypes.h"

inline constexpr const char* WINSOCK2_DLL = "WS2_32.DLL";

// The socket library cannot be loaded, or one of its functions cannot be called.
class EIdWS2StubError : public EIdException {
 public:
  // The message is ATitle, followed by ": " and APlatformErrorText when APlatformError
  // is not 0.
  EIdWS2StubError(std::string ATitle, int APlatformError, std::string APlatformErrorText);
  const std::string& ErrorTitle() const { return title_; }
  int PlatformError() const { return platform_error_; }
  const std::string& PlatformErrorText() const { return platform_error_text_; }

 private:
  std::string title_;
  int platform_error_;
  std::string platform_error_text_;
};

namespace IdWinsock2 {

// The entry table: name and signature of each function, in table order.
#define ID_WINSOCK2_ENTRIES(X)             \
  X(WSAStartup, TWSAStartupProc)           \
  X(WSACleanup, TWSACleanupProc)           \
  X(WSAGetLastError, TWSAGetLastErrorProc) \
  X(WSASetLastError, TWSASetLastErrorProc) \
  X(socket, TSocketProc)                   \
  X(bind, TBindProc)                       \
  X(getsockname, TGetSockNameProc)         \
  X(getsockopt, TGetSockOptProc)           \
  X(setsockopt, TSetSockOptProc)           \
  X(select, TSelectProc)                   \
  X(recvfrom, TRecvFromProc)               \
  X(sendto, TSendToProc)                   \
  X(WSARecvMsg, TWSARecvMsgProc)           \
  X(WSASendMsg, TWSASendMsgProc)           \
  X(WSARecvMsgBatch, TWSARecvMsgBatchProc) \
  X(shutdown, TShutdownProc)               \
  X(closesocket, TCloseSocketProc)         \
  X(ioctlsocket, TIoctlSocketProc)         \
  X(htons, THtonsProc)                     \
  X(ntohs, TNtohsProc)                     \
  X(htonl, THtonlProc)                     \
  X(ntohl, TNtohlProc)

enum TEntryIndex : int {
#define ID_WINSOCK2_INDEX(name, proc) e_##name,
  ID_WINSOCK2_ENTRIES(ID_WINSOCK2_INDEX)
#undef ID_WINSOCK2_INDEX
      EntryCount
};

// The name of entry Index.
const char* EntryName(int Index);

// Looks entry Index up in the loaded library, points its function variable at it and
// returns its address. Raises EIdWS2StubError when the library is not loaded or does not
// export the function.
FARPROC ResolveEntry(int Index);

// Points every function variable at its stub and forgets the library.
void ResetEntries();

// Loads "WS2_32.DLL" when it is not loaded yet and starts it with WSAStartup(Version,
// Data), returning that call's result; 0 at once when it is loaded already. Raises
// EIdWS2StubError when the library cannot be loaded.
int LoadSocketLibrary(uint16_t Version, TWSAData* Data);

// Frees the library, if loaded, and resets the entries.
void UnloadSocketLibrary();

bool SocketLibraryLoaded();

// The address of a looked-up function as the function type it has (through the generic
// function type, the documented way to change a function pointer's type).
template <class Proc>
Proc ProcCast(FARPROC Address) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(Address));
}

// A function variable of the table.
template <int Index, class Proc>
class TWinsockFunction;

template <int Index, class R, class... A>
class TWinsockFunction<Index, R (*)(A...)> {
 public:
  using Proc = R (*)(A...);

  R operator()(A... args) const { return proc_.load(std::memory_order_acquire)(args...); }
  bool Resolved() const { return proc_.load(std::memory_order_acquire) != &Stub; }

  // Points the variable at Address, or back at its stub when Address is null.
  void Store(FARPROC Address) {
    proc_.store(Address ? ProcCast<Proc>(Address) : &Stub, std::memory_order_release);
  }

 private:
  // Resolves, then continues into the function with the caller's arguments.
  static R Stub(A... args) { return ProcCast<Proc>(ResolveEntry(Index))(args...); }

  std::atomic<Proc> proc_{&Stub};
};

#define ID_WINSOCK2_VARIABLE(name, proc) inline TWinsockFunction<e_##name, proc> name;
ID_WINSOCK2_ENTRIES(ID_WINSOCK2_VARIABLE)
#undef ID_WINSOCK2_VARIABLE

}  // namespace IdWinsock2

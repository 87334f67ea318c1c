// The socket stack: one object per process, shared by every socket component, through
// which every socket call goes. It wraps the platform's calls, converts address texts,
// checks results and turns failed calls into EIdSocketError.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/Classes.h"
#include "net/IdException.h"
#include "platform/WinSock2.h"

using TIdStackSocketHandle = TSocket;
using TIdStackSocketList = std::vector<TIdStackSocketHandle>;

// The four bytes of an IPv4 address, most significant first.
using TIdInAddr = std::array<uint8_t, 4>;

// A wait without time limit (StackSelect).
constexpr int IdTimeoutInfinite = -2;

class EIdStackError : public EIdException {
 public:
  using EIdException::EIdException;
};
// "Winsock Initialization Error."
class EIdStackInitializationFailed : public EIdStackError {
 public:
  using EIdStackError::EIdStackError;
};
// "Set Size Exceeded."
class EIdStackSetSizeExceeded : public EIdStackError {
 public:
  using EIdStackError::EIdStackError;
};

// Where a received datagram was addressed: the local address it was for (for a broadcast,
// the address of the interface it arrived on) and that interface's number. Given to a
// send, the source address and the interface to leave by. Empty: not known, or the
// system's choice.
struct TIdPacketInfo {
  std::string LocalIP;
  int InterfaceIndex = 0;
  bool operator==(const TIdPacketInfo&) const = default;
};

// One datagram of a batch receive: the caller's buffer, then what came into it.
struct TIdReceivedDatagram {
  void* Buffer = nullptr;
  int Length = 0;  // room in Buffer
  // Bytes received; Id_SOCKET_ERROR for a datagram longer than Length, which is lost.
  int Size = 0;
  std::string FromIP;
  int FromPort = 0;
  TIdPacketInfo Info;  // empty unless the socket reports it
};

class TIdStack : public TObject {
 public:
  TIdStack() = default;

  virtual TIdStackSocketHandle StackSocket(int AFamily, int AStruct, int AProtocol) = 0;
  // Binds to AIP (all local addresses when empty) and APort.
  virtual int StackBind(TIdStackSocketHandle AHandle, int AFamily, const std::string& AIP,
                        int APort) = 0;
  virtual int StackClose(TIdStackSocketHandle AHandle) = 0;
  virtual uint16_t StackHostToNet16(uint16_t AValue) = 0;
  virtual uint16_t StackNetToHost16(uint16_t AValue) = 0;
  virtual uint32_t StackHostToNet32(uint32_t AValue) = 0;
  virtual uint32_t StackNetToHost32(uint32_t AValue) = 0;
  // One receive; the sender's address and port come back in AFromIP and AFromPort.
  virtual int StackRecvFrom(TIdStackSocketHandle AHandle, void* ABuffer, int ALength, int AFlags,
                            std::string& AFromIP, int& AFromPort) = 0;
  // StackRecvFrom that also tells where the datagram was addressed, on a socket with the
  // packet-information option set; AInfo stays empty otherwise.
  virtual int StackRecvMsg(TIdStackSocketHandle AHandle, void* ABuffer, int ALength, int AFlags,
                           std::string& AFromIP, int& AFromPort, TIdPacketInfo& AInfo);
  // Receives into ADatagrams: the first as the socket's mode says (waiting or not), then
  // those already waiting, up to ACount. Returns how many were received, fewer than ACount
  // when no more were waiting; SOCKET_ERROR when none was. The base receives one at a
  // time and asks, without waiting, whether another waits.
  virtual int StackRecvMsgBatch(TIdStackSocketHandle AHandle, TIdReceivedDatagram* ADatagrams,
                                int ACount);
  // StackSendTo from ASource's address (and interface), where given.
  virtual int StackSendMsg(TIdStackSocketHandle AHandle, const void* ABuffer, int ALength,
                           int AFlags, const std::string& AIP, int APort,
                           const TIdPacketInfo& ASource);
  // Waits until a handle of the lists is ready or ATimeout milliseconds have passed
  // (IdTimeoutInfinite: no limit); afterwards each given list holds the ready handles.
  // Raises EIdStackSetSizeExceeded for a list of more than 64 handles.
  virtual int StackSelect(TIdStackSocketList* ARead, TIdStackSocketList* AWrite, int ATimeout,
                          TIdStackSocketList* AErrors) = 0;
  // Sends to AIP (dotted decimal, never taken as "all addresses") and APort.
  virtual int StackSendTo(TIdStackSocketHandle AHandle, const void* ABuffer, int ALength,
                          int AFlags, const std::string& AIP, int APort) = 0;
  virtual int StackSetOption(TIdStackSocketHandle AHandle, int ALevel, int AOptName,
                             const void* AOptVal, int AOptLen) = 0;
  virtual int StackShutdown(TIdStackSocketHandle AHandle, int AHow) = 0;
  // Blocking (the default) or non-blocking calls on the socket; SOCKET_ERROR where the
  // stack cannot switch.
  virtual int StackSetBlocking(TIdStackSocketHandle AHandle, bool ABlocking);
  // The option's value in AOptVal, its length in AOptLen (given: the room there is).
  virtual int StackGetOption(TIdStackSocketHandle AHandle, int ALevel, int AOptName, void* AOptVal,
                             int& AOptLen) = 0;
  // The text of a socket error number, in the form "Socket Error # %d" CR LF "%s".
  virtual std::string ErrorText(int AErrorNumber);
  // The calling thread's last socket error.
  virtual int StackLastError() = 0;
  // The socket's local address; raises the socket error when the call fails.
  virtual void StackLocalName(TIdStackSocketHandle AHandle, int& AFamily, std::string& AIP,
                              int& APort) = 0;
  virtual std::string AddressToText(const TIdInAddr& AAddress);

  // StackSocket for IPv4; raises EIdInvalidSocket when no socket can be made.
  TIdStackSocketHandle NewSocket(int AStruct, int AProtocol);
  // False when AResult is not SOCKET_ERROR. Otherwise records the calling thread's last
  // error: true when it is one of AIgnore, else raises it as EIdSocketError.
  bool CheckResult(int AResult, std::initializer_list<int> AIgnore = {});
  [[noreturn]] void RaiseError(int AErrorNumber);
  // Dotted decimal to address bytes; raises EConvertError for any other text.
  TIdInAddr TextToAddress(const std::string& AIP);

  // The error number that CheckResult recorded last, on any thread.
  int LastError() const { return last_error_.load(); }

 protected:
  // The text's four pieces, cut at ".", each through the text-to-integer conversion.
  virtual void TranslateStringToTInAddr(const std::string& AIP, TIdInAddr& AAddress);

 private:
  std::atomic<int> last_error_{0};
};

// Makes the stack of the process; the class that AcquireStack instantiates.
using TIdStackClass = std::unique_ptr<TIdStack> (*)();
// The class the next created stack is of: the platform's stack (TIdStackWindows, which
// sets itself when the program starts) unless set otherwise.
TIdStackClass GStackClass();
void SetGStackClass(TIdStackClass AClass);

// The process's stack, or null while no socket component exists.
TIdStack* GStack();

// Called when a socket component is created and destroyed: the first creates the stack,
// the last frees it.
void AcquireStack();
void ReleaseStack();

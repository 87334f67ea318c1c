// The socket stack over the Windows Sockets 2 library (see IdWinsock2).
#pragma once

#include <memory>

#include "net/IdStack.h"

class TIdStackWindows : public TIdStack {
 public:
  // Starts the socket library the first time a stack is made in the process; raises
  // EIdWS2StubError when it cannot be loaded, EIdStackInitializationFailed when it
  // refuses to start.
  TIdStackWindows();

  TIdStackSocketHandle StackSocket(int AFamily, int AStruct, int AProtocol) override;
  int StackBind(TIdStackSocketHandle AHandle, int AFamily, const std::string& AIP,
                int APort) override;
  int StackClose(TIdStackSocketHandle AHandle) override;
  uint16_t StackHostToNet16(uint16_t AValue) override;
  uint16_t StackNetToHost16(uint16_t AValue) override;
  uint32_t StackHostToNet32(uint32_t AValue) override;
  uint32_t StackNetToHost32(uint32_t AValue) override;
  int StackRecvFrom(TIdStackSocketHandle AHandle, void* ABuffer, int ALength, int AFlags,
                    std::string& AFromIP, int& AFromPort) override;
  int StackRecvMsg(TIdStackSocketHandle AHandle, void* ABuffer, int ALength, int AFlags,
                   std::string& AFromIP, int& AFromPort, TIdPacketInfo& AInfo) override;
  int StackRecvMsgBatch(TIdStackSocketHandle AHandle, TIdReceivedDatagram* ADatagrams,
                        int ACount) override;
  int StackSendMsg(TIdStackSocketHandle AHandle, const void* ABuffer, int ALength, int AFlags,
                   const std::string& AIP, int APort, const TIdPacketInfo& ASource) override;
  int StackSelect(TIdStackSocketList* ARead, TIdStackSocketList* AWrite, int ATimeout,
                  TIdStackSocketList* AErrors) override;
  int StackSendTo(TIdStackSocketHandle AHandle, const void* ABuffer, int ALength, int AFlags,
                  const std::string& AIP, int APort) override;
  int StackSetOption(TIdStackSocketHandle AHandle, int ALevel, int AOptName, const void* AOptVal,
                     int AOptLen) override;
  int StackShutdown(TIdStackSocketHandle AHandle, int AHow) override;
  int StackSetBlocking(TIdStackSocketHandle AHandle, bool ABlocking) override;
  int StackGetOption(TIdStackSocketHandle AHandle, int ALevel, int AOptName, void* AOptVal,
                     int& AOptLen) override;
  std::string ErrorText(int AErrorNumber) override;
  int StackLastError() override;
  void StackLocalName(TIdStackSocketHandle AHandle, int& AFamily, std::string& AIP,
                      int& APort) override;
};

std::unique_ptr<TIdStack> NewIdStackWindows();

// A time-out of StackSelect in milliseconds as the platform takes it.
TTimeVal MillisecondsToTimeVal(int AMSec);

// True once the socket library has been started in this process.
bool IdStackWindowsStarted();

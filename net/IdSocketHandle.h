// A binding: one socket with its local address and port and the address and port of the
// latest sender; and the collection of a server's bindings.
#pragma once

#include <string>

#include "framework/Collections.h"
#include "net/IdStack.h"

class TIdSocketHandles;

class TIdSocketHandle : public TCollectionItem {
 public:
  // Starts reset, with both range ends 0 and the collection's DefaultPort as Port.
  explicit TIdSocketHandle(TCollection* ACollection);
  ~TIdSocketHandle() override;

  // Releases the socket it has, then makes a new IPv4 socket of type AType; raises
  // EIdInvalidSocket when none can be made.
  void OpenSocket(int AType, int AProtocol);
  // Binds to IP and Port, or with Port 0 and both range ends set, to the highest free port
  // of the range. Raises EIdCouldNotBindSocket, EIdInvalidPortRange,
  // EIdCanNotBindPortInRange or the socket error.
  void BindSocket();
  // True when bound; false when the port is in use; raises for any other failure.
  bool AttemptBind();
  bool BindInRange();
  // One datagram from the socket to AIP:APort, from ASource's address where given (a
  // reply leaves from the address its request was sent to). Raises EIdPackageSizeTooBig,
  // EIdNotAllBytesSent or the socket error.
  void SendDatagram(const std::string& AIP, int APort, const void* ABuffer, int ASize,
                    const TIdPacketInfo& ASource = {});
  // One receive; returns the raw result (byte count or SOCKET_ERROR) unchecked.
  virtual int ReceiveDatagram(void* ABuffer, int ALength, int AFlags, std::string& AFromIP,
                              int& AFromPort);
  // Receives a batch as TIdStack::StackRecvMsgBatch does; the raw result, unchecked.
  int ReceiveDatagrams(TIdReceivedDatagram* ADatagrams, int ACount);
  void RecordPeer(const std::string& AIP, int APort, const TIdPacketInfo& ASentTo = {});
  // Closes an open socket (shut down for sending first); results are not examined. The
  // handle value and the addresses stay.
  virtual void ReleaseSocket();
  void ClearState();
  // IP and Port := the socket's local address as the system reports it.
  void RefreshLocal();
  void SetOption(int ALevel, int AOptName, const void* AValue, int ALength);
  // Blocking (as opened) or non-blocking calls; raises the socket error when the stack
  // cannot switch. A non-blocking receive with nothing waiting fails with
  // WSAEWOULDBLOCK; a send still waits (up to a second) for room to send.
  void SetBlocking(bool ABlocking);
  // The socket's integer option; raises the socket error when it cannot be read.
  int IntegerOption(int ALevel, int AOptName);

  // Copies IP, Port, PeerAddress and PeerPortNumber.
  void Assign(const TPersistent& Source) override;

  TIdStackSocketHandle SocketHandle() const { return handle_; }
  bool SocketOpen() const { return open_; }
  const std::string& IP() const { return ip_; }
  void SetIP(const std::string& AValue) { ip_ = AValue; }
  int Port() const { return port_; }
  void SetPort(int AValue) { port_ = AValue; }
  const std::string& PeerAddress() const { return peer_address_; }
  int PeerPortNumber() const { return peer_port_; }
  // Where the latest sender's datagram was addressed; empty when not reported.
  const TIdPacketInfo& PeerSentTo() const { return peer_sent_to_; }
  int ClientPortMin() const { return client_port_min_; }
  void SetClientPortMin(int AValue) { client_port_min_ = AValue; }
  int ClientPortMax() const { return client_port_max_; }
  void SetClientPortMax(int AValue) { client_port_max_ = AValue; }

 private:
  TIdStackSocketHandle handle_ = INVALID_SOCKET;
  bool open_ = false;
  bool blocking_ = true;
  std::string ip_;
  std::string peer_address_;
  int port_ = 0;
  int peer_port_ = 0;
  TIdPacketInfo peer_sent_to_;
  int client_port_min_ = 0;
  int client_port_max_ = 0;
};

class TIdSocketHandles : public TOwnedCollection {
 public:
  explicit TIdSocketHandles(TPersistent* AOwner);

  // A new binding with DefaultPort as its port.
  TIdSocketHandle* AddBinding();
  TIdSocketHandle* Items(int AIndex) const;
  // The binding of the socket, searched from the last to the first; null when none has it.
  TIdSocketHandle* BindingOfSocket(TIdStackSocketHandle AHandle) const;

  int DefaultPort() const { return default_port_; }
  void SetDefaultPort(int AValue) { default_port_ = AValue; }

 private:
  int default_port_ = 0;
};

/*
 * Wraps one socket per binding: OpenSocket makes it through the shared stack, BindSocket fixes its
 * local address, the send and receive methods move datagrams, and ReleaseSocket closes it. Each
 * call reaches the stack through GStack, so a stack reference must be held while a binding is
 * used. The collection creates bindings with its default port and finds one by its socket.
 */
#include "net/IdSocketHandle.h"

#include "framework/SysUtils.h"
#include "net/IdResourceStrings.h"
#include "net/IdStackConsts.h"

TIdSocketHandle::TIdSocketHandle(TCollection* ACollection) : TCollectionItem(ACollection) {
  // ClearState runs first because it zeroes Port; in the other order the collection's default port
  // would be wiped.
  ClearState();
  if (auto* handles = dynamic_cast<TIdSocketHandles*>(ACollection)) port_ = handles->DefaultPort();
}

TIdSocketHandle::~TIdSocketHandle() {
  ReleaseSocket();
}

void TIdSocketHandle::OpenSocket(int AType, int AProtocol) {
  // Any earlier socket is closed first, so reopening does not leave the old one behind the new
  // handle.
  ReleaseSocket();
  handle_ = GStack()->NewSocket(AType, AProtocol);
  open_ = true;
  blocking_ = true;
}

void TIdSocketHandle::BindSocket() {
  // A set Port or an unset range end means one bind; e.g. Port 0 with range 0-0 binds port 0,
  // letting the system choose, and RefreshLocal then reads the chosen port back.
  if (port_ != 0 || client_port_min_ == 0 || client_port_max_ == 0) {
    if (!AttemptBind()) throw EIdCouldNotBindSocket(RSCouldNotBindSocket);
    return;
  }
  if (client_port_min_ > client_port_max_)
    throw EIdInvalidPortRange(Format(RSInvalidPortRange, client_port_min_, client_port_max_));
  if (!BindInRange())
    throw EIdCanNotBindPortInRange(Format(RSCannotBindRange, client_port_min_, client_port_max_));
}

bool TIdSocketHandle::AttemptBind() {
  TIdStack* stack = GStack();
  // CheckResult yields true only for an ignored address-in-use failure; any other failure raises
  // from inside it.
  if (stack->CheckResult(stack->StackBind(handle_, Id_PF_INET, ip_, port_), {Id_WSAEADDRINUSE}))
    return false;
  RefreshLocal();
  return true;
}

bool TIdSocketHandle::BindInRange() {
  // Top down: range 5000-5002 tries 5002, 5001, 5000; after a full failure Port is left at
  // ClientPortMin, and any error other than in-use stops the scan by raising.
  for (int p = client_port_max_; p >= client_port_min_; --p) {
    port_ = p;
    if (AttemptBind()) return true;
  }
  return false;
}

void TIdSocketHandle::SendDatagram(const std::string& AIP, int APort, const void* ABuffer,
                                   int ASize, const TIdPacketInfo& ASource) {
  TIdStack* stack = GStack();
  int sent = stack->StackSendMsg(handle_, ABuffer, ASize, 0, AIP, APort, ASource);
  // A burst can fill the send buffer faster than the card empties it: a non-blocking
  // socket waits for room as a blocking one would, for up to a second each time.
  while (!blocking_ && sent == Id_SOCKET_ERROR && stack->StackLastError() == Id_WSAEWOULDBLOCK) {
    TIdStackSocketList writable{handle_};
    // A timeout or failure of the one-second select leaves the send failed, so it reaches
    // CheckResult below and raises.
    if (stack->StackSelect(nullptr, &writable, 1000, nullptr) <= 0 || writable.empty()) break;
    sent = stack->StackSendMsg(handle_, ABuffer, ASize, 0, AIP, APort, ASource);
  }
  if (stack->CheckResult(sent, {Id_WSAEMSGSIZE})) throw EIdPackageSizeTooBig(RSPackageSizeTooBig);
  // A partial count, e.g. 100 of 512 bytes, is reported as a failure.
  if (sent != ASize) throw EIdNotAllBytesSent(RSNotAllBytesSent);
}

int TIdSocketHandle::ReceiveDatagram(void* ABuffer, int ALength, int AFlags, std::string& AFromIP,
                                     int& AFromPort) {
  return GStack()->StackRecvFrom(handle_, ABuffer, ALength, AFlags, AFromIP, AFromPort);
}

int TIdSocketHandle::ReceiveDatagrams(TIdReceivedDatagram* ADatagrams, int ACount) {
  return GStack()->StackRecvMsgBatch(handle_, ADatagrams, ACount);
}

void TIdSocketHandle::RecordPeer(const std::string& AIP, int APort, const TIdPacketInfo& ASentTo) {
  peer_address_ = AIP;
  peer_port_ = APort;
  peer_sent_to_ = ASentTo;
}

void TIdSocketHandle::ReleaseSocket() {
  // Clearing the flag first makes a second call, such as the destructor after an explicit release,
  // do nothing.
  if (!open_) return;
  open_ = false;
  // GStack is null once the last component released the stack; then only the flag changes.
  if (TIdStack* stack = GStack()) {
    stack->StackShutdown(handle_, Id_SD_Send);
    stack->StackClose(handle_);
  }
}

void TIdSocketHandle::ClearState() {
  open_ = false;
  handle_ = INVALID_SOCKET;
  ip_.clear();
  port_ = 0;
  peer_address_.clear();
  peer_port_ = 0;
  peer_sent_to_ = {};
}

void TIdSocketHandle::RefreshLocal() {
  int family = 0;
  GStack()->StackLocalName(handle_, family, ip_, port_);
}

void TIdSocketHandle::SetOption(int ALevel, int AOptName, const void* AValue, int ALength) {
  TIdStack* stack = GStack();
  stack->CheckResult(stack->StackSetOption(handle_, ALevel, AOptName, AValue, ALength));
}

void TIdSocketHandle::SetBlocking(bool ABlocking) {
  TIdStack* stack = GStack();
  stack->CheckResult(stack->StackSetBlocking(handle_, ABlocking));
  // Updated only after CheckResult returns, since it raises on failure, so the flag keeps matching
  // the socket.
  blocking_ = ABlocking;
}

int TIdSocketHandle::IntegerOption(int ALevel, int AOptName) {
  TIdStack* stack = GStack();
  int value = 0, length = sizeof value;
  stack->CheckResult(stack->StackGetOption(handle_, ALevel, AOptName, &value, length));
  return value;
}

void TIdSocketHandle::Assign(const TPersistent& Source) {
  auto* source = dynamic_cast<const TIdSocketHandle*>(&Source);
  if (!source) return TCollectionItem::Assign(Source);
  ip_ = source->ip_;
  port_ = source->port_;
  peer_address_ = source->peer_address_;
  peer_port_ = source->peer_port_;
  peer_sent_to_ = source->peer_sent_to_;
}

TIdSocketHandles::TIdSocketHandles(TPersistent* AOwner)
    : TOwnedCollection(AOwner, CollectionItemClass<TIdSocketHandle>()) {}

TIdSocketHandle* TIdSocketHandles::AddBinding() {
  return static_cast<TIdSocketHandle*>(Add());
}

TIdSocketHandle* TIdSocketHandles::Items(int AIndex) const {
  return static_cast<TIdSocketHandle*>(TCollection::Items(AIndex));
}

TIdSocketHandle* TIdSocketHandles::BindingOfSocket(TIdStackSocketHandle AHandle) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->SocketHandle() == AHandle) return Items(i);
  return nullptr;
}

#include "net/IdUDPServer.h"

#include "net/IdStackConsts.h"

TIdUDPListenerThread::TIdUDPListenerThread(int ABufferSize, TIdUDPServer* AOwner)
    : TIdThread(true),
      // Room for the batch: a few of the largest datagrams, or many small ones. Pages
      // that no datagram reaches are never touched.
      batch_capacity_(static_cast<size_t>(ABufferSize) * 8 + 64 * 1024),
      buffer_(std::make_unique<TMemoryStream>()),
      buffer_size_(ABufferSize),
      server_(AOwner) {
  batch_bytes_ = std::make_unique_for_overwrite<uint8_t[]>(batch_capacity_);
  batch_.reserve(kBatchLimit);
}

TIdUDPListenerThread::~TIdUDPListenerThread() {
  EndThread();
  buffer_.reset();
}

bool TIdUDPListenerThread::ReadWaiting(TIdSocketHandle* ABinding) {
  TIdStack* stack = GStack();
  TIdStackSocketList more;
  for (;;) {
    if (batch_.size() >= static_cast<size_t>(kBatchLimit) ||
        batch_used_ + static_cast<size_t>(buffer_size_) > batch_capacity_)
      return false;
    // A stopping server shuts its sockets, which then read as ever ready.
    if (IsStopped()) return true;
    try {
      TDatagram d{ABinding, {}, 0, {}, batch_used_, 0};
      d.size = ABinding->ReceiveDatagram(batch_bytes_.get() + batch_used_, buffer_size_, 0,
                                         d.peer_ip, d.peer_port, &d.sent_to);
      // A datagram longer than the buffer fails here and is gone; so is any other failed
      // receive. A non-blocking socket says so when nothing is left.
      if (stack->CheckResult(d.size, {Id_WSAEWOULDBLOCK})) return true;
      batch_used_ += static_cast<size_t>(d.size);
      batch_.push_back(std::move(d));
    } catch (...) {
      // One datagram's failure never stops the listener; a non-blocking socket is read
      // again in the next pass, so an error that stays cannot hold this one.
      if (!ABinding->Blocking()) return true;
    }
    // A non-blocking socket is simply read again until it is empty.
    if (!ABinding->Blocking()) continue;
    // More waiting? Asked without waiting, so the pass never blocks on an empty socket.
    more.assign(1, ABinding->SocketHandle());
    try {
      stack->StackSelect(&more, nullptr, 0, nullptr);
    } catch (...) {
      more.clear();
    }
    if (more.empty()) return true;
  }
}

void TIdUDPListenerThread::RunOnce() {
  TIdStack* stack = GStack();
  TIdStackSocketList ready;
  TIdSocketHandles* bindings = server_->Bindings();
  for (int i = 0; i < bindings->Count(); ++i) ready.push_back(bindings->Items(i)->SocketHandle());
  stack->StackSelect(&ready, nullptr, accept_wait_, nullptr);
  batch_.clear();
  batch_used_ = 0;
  for (TIdStackSocketHandle handle : ready) {
    if (IsStopped()) break;
    TIdSocketHandle* binding = bindings->BindingOfSocket(handle);
    if (binding && !ReadWaiting(binding)) break;
  }
  if (batch_.empty()) return;
  try {
    // One hand-over for the whole batch: the cost of waking the main thread is shared.
    if (server_->ThreadedEvent())
      HandOver();
    else
      Synchronize([this] { HandOver(); });
  } catch (...) {
  }
}

void TIdUDPListenerThread::HandOver() {
  for (const TDatagram& d : batch_) {
    try {
      d.binding->RecordPeer(d.peer_ip, d.peer_port, d.sent_to);
      buffer_->SetSize(0);
      buffer_->WriteBuffer(batch_bytes_.get() + d.offset, d.size);
      buffer_->SetPosition(0);
      server_->DeliverDatagram(buffer_.get(), d.binding);
    } catch (...) {
      // the handler's failure, like a receive's, is swallowed; the next one is delivered
    }
  }
}

TIdUDPServer::TIdUDPServer(TComponent* AOwner)
    : TIdUDPBase(AOwner), bindings_(std::make_unique<TIdSocketHandles>(this)) {}

TIdUDPServer::~TIdUDPServer() {
  SetActive(false);
  bindings_.reset();
}

void TIdUDPServer::DeliverDatagram(TStream* AData, TIdSocketHandle* ABinding) {
  current_binding_.store(ABinding);
  RaiseUDPRead(AData, ABinding);
}

void TIdUDPServer::RaiseUDPRead(TStream* AData, TIdSocketHandle* ABinding) {
  if (OnUDPRead) OnUDPRead(this, AData, ABinding);
}

bool TIdUDPServer::IsOpen() {
  if (TIdUDPBase::IsOpen()) return true;
  TIdSocketHandle* binding = current_binding_.load();
  return binding && binding->SocketOpen();
}

void TIdUDPServer::StartListening() {
  if (current_binding_.load()) return;
  if (bindings_->Count() == 0) bindings_->AddBinding();
  TIdStack* stack = GStack();
  for (int i = 0; i < bindings_->Count(); ++i) {
    TIdSocketHandle* binding = bindings_->Items(i);
    binding->OpenSocket(Id_SOCK_DGRAM, Id_IPPROTO_IP);
    binding->BindSocket();
    // The system gives what it allows; what it gave can be read back.
    if (receive_buffer_size_ > 0)
      stack->StackSetOption(binding->SocketHandle(), Id_SOL_SOCKET, Id_SO_RCVBUF,
                            &receive_buffer_size_, sizeof receive_buffer_size_);
    // Each datagram then tells where it was sent, so a reply can leave from that address;
    // a stack without the option answers from the system's choice.
    const int report = 1;
    stack->StackSetOption(binding->SocketHandle(), Id_IPPROTO_IP, Id_IP_PKTINFO, &report,
                          sizeof report);
    // Reading until the socket is empty then needs no check per datagram whether more
    // waits; a stack that cannot switch is asked that check instead.
    try {
      binding->SetBlocking(false);
    } catch (const EIdException&) {
    }
  }
  // Before the listener exists: a failure leaves the server closed with its sockets open
  // until the next open or its end.
  ApplyBroadcastFlag();
  current_binding_.store(bindings_->Items(0));
  thread_ = std::make_unique<TIdUDPListenerThread>(BufferSize(), this);
  thread_->StartWork();
}

void TIdUDPServer::StopListening() {
  if (!current_binding_.load()) return;
  thread_->StopWork();
  for (int i = 0; i < bindings_->Count(); ++i) bindings_->Items(i)->ReleaseSocket();
  // On the main thread the wait runs the deliveries the listener is waiting for.
  thread_->WaitFor();
  thread_.reset();
  current_binding_.store(nullptr);
}

void TIdUDPServer::ApplyBroadcastFlag() {
  const int value = BooleanOption(BroadcastEnabled());
  for (int i = 0; i < bindings_->Count(); ++i)
    bindings_->Items(i)->SetOption(Id_SOL_SOCKET, Id_SO_BROADCAST, &value, sizeof value);
}

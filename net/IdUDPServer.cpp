#include "net/IdUDPServer.h"

#include <algorithm>

#include "net/IdStackConsts.h"

TIdUDPListenerThread::TIdUDPListenerThread(int ABufferSize, TIdUDPServer* AOwner)
    : TIdThread(true), buffer_(std::make_unique<TMemoryStream>()), server_(AOwner) {
  const size_t size = static_cast<size_t>(std::max(ABufferSize, 1));
  const size_t count = std::clamp<size_t>(kBatchBytes / size, 1, kBatchLimit);
  batch_bytes_ = std::make_unique_for_overwrite<uint8_t[]>(count * size);
  batch_.resize(count);
  batch_bindings_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    batch_[i].Buffer = batch_bytes_.get() + i * size;
    batch_[i].Length = static_cast<int>(size);
  }
}

TIdUDPListenerThread::~TIdUDPListenerThread() {
  EndThread();
  buffer_.reset();
}

bool TIdUDPListenerThread::ReadWaiting(TIdSocketHandle* ABinding) {
  const int room = static_cast<int>(batch_.size());
  while (batch_used_ < room) {
    // A stopping server shuts its sockets, which then read as ever ready.
    if (IsStopped()) return true;
    int got;
    try {
      got = ABinding->ReceiveDatagrams(batch_.data() + batch_used_, room - batch_used_);
    } catch (...) {
      got = Id_SOCKET_ERROR;
    }
    // Nothing waits, or the receive failed: an error that stays is met once a pass, so it
    // cannot hold the listener here.
    if (got <= 0) return true;
    std::fill_n(batch_bindings_.begin() + batch_used_, got, ABinding);
    const bool short_of_room = got < room - batch_used_;
    batch_used_ += got;
    // A batch that stopped short has emptied the socket.
    if (short_of_room) return true;
  }
  return false;
}

void TIdUDPListenerThread::RunOnce() {
  TIdStack* stack = GStack();
  TIdStackSocketList ready;
  TIdSocketHandles* bindings = server_->Bindings();
  for (int i = 0; i < bindings->Count(); ++i) ready.push_back(bindings->Items(i)->SocketHandle());
  stack->StackSelect(&ready, nullptr, accept_wait_, nullptr);
  batch_used_ = 0;
  for (TIdStackSocketHandle handle : ready) {
    if (IsStopped()) break;
    TIdSocketHandle* binding = bindings->BindingOfSocket(handle);
    if (binding && !ReadWaiting(binding)) break;
  }
  // What a shut socket gave while stopping is no datagram.
  if (batch_used_ == 0 || IsStopped()) return;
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
  for (int i = 0; i < batch_used_; ++i) {
    const TIdReceivedDatagram& d = batch_[static_cast<size_t>(i)];
    // Longer than the buffer: lost whole, as a single receive would lose it.
    if (d.Size < 0) continue;
    try {
      TIdSocketHandle* binding = batch_bindings_[static_cast<size_t>(i)];
      binding->RecordPeer(d.FromIP, d.FromPort, d.Info);
      buffer_->SetSize(0);
      buffer_->WriteBuffer(d.Buffer, d.Size);
      buffer_->SetPosition(0);
      server_->DeliverDatagram(buffer_.get(), binding);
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
    // A receive then never waits, not even when the datagram the wait reported is gone
    // by the time it is read (the system drops one with a bad checksum only then); a
    // stack that cannot switch reads a blocking socket.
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

#include "net/IdUDPServer.h"

#include "net/IdStackConsts.h"

TIdUDPListenerThread::TIdUDPListenerThread(int ABufferSize, TIdUDPServer* AOwner)
    : TIdThread(true),
      buffer_(std::make_unique<TMemoryStream>()),
      buffer_size_(ABufferSize),
      server_(AOwner) {}

TIdUDPListenerThread::~TIdUDPListenerThread() {
  EndThread();
  buffer_.reset();
}

void TIdUDPListenerThread::RunOnce() {
  TIdStack* stack = GStack();
  TIdStackSocketList ready;
  TIdSocketHandles* bindings = server_->Bindings();
  for (int i = 0; i < bindings->Count(); ++i) ready.push_back(bindings->Items(i)->SocketHandle());
  stack->StackSelect(&ready, nullptr, accept_wait_, nullptr);
  for (TIdStackSocketHandle handle : ready) {
    try {
      if (IsStopped()) continue;
      incoming_data_ = bindings->BindingOfSocket(handle);
      if (!incoming_data_) continue;
      buffer_->SetSize(buffer_size_);
      std::string peer_ip;
      int peer_port = 0;
      const int received =
          incoming_data_->ReceiveDatagram(buffer_->Memory(), buffer_size_, 0, peer_ip, peer_port);
      // A datagram longer than the buffer fails here and is gone; so is any other failed
      // receive.
      stack->CheckResult(received);
      buffer_->SetSize(received);
      buffer_->SetPosition(0);
      incoming_data_->RecordPeer(peer_ip, peer_port);
      if (server_->ThreadedEvent())
        HandOver();
      else
        Synchronize([this] { HandOver(); });
    } catch (...) {
      // One datagram's failure, the handler's included, never stops the listener.
    }
  }
}

void TIdUDPListenerThread::HandOver() {
  server_->DeliverDatagram(buffer_.get(), incoming_data_);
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
  for (int i = 0; i < bindings_->Count(); ++i) {
    TIdSocketHandle* binding = bindings_->Items(i);
    binding->OpenSocket(Id_SOCK_DGRAM, Id_IPPROTO_IP);
    binding->BindSocket();
  }
  current_binding_.store(bindings_->Items(0));
  thread_ = std::make_unique<TIdUDPListenerThread>(BufferSize(), this);
  thread_->StartWork();
  try {
    ApplyBroadcastFlag();
  } catch (...) {
    // A server that failed to open stays closed.
    StopListening();
    throw;
  }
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

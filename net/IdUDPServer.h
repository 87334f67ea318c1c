// The UDP server: one socket per binding and one listener thread that waits on all of
// them and hands each datagram to OnUDPRead, on the main thread unless ThreadedEvent.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "framework/Streams.h"
#include "net/IdThread.h"
#include "net/IdUDPBase.h"

class TIdUDPServer;

// AData holds exactly the datagram's bytes, positioned at 0, until the handler returns;
// ABinding is the binding that received it, its peer fields set to the sender.
using TUDPReadEvent =
    std::function<void(TObject* Sender, TStream* AData, TIdSocketHandle* ABinding)>;

class TIdUDPListenerThread : public TIdThread {
 public:
  TIdUDPListenerThread(int ABufferSize, TIdUDPServer* AOwner);
  ~TIdUDPListenerThread() override;

  // Delivers the datagram in the buffer to the server.
  void HandOver();

  // Milliseconds of one wait for datagrams; a stop is noticed at the latest after it.
  int AcceptWait() const { return accept_wait_; }

 protected:
  // One wait on all bindings, then one receive and one delivery per ready socket; every
  // failure of a datagram is swallowed.
  void RunOnce() override;

 private:
  TIdSocketHandle* incoming_data_ = nullptr;
  int accept_wait_ = 1000;
  std::unique_ptr<TMemoryStream> buffer_;
  int buffer_size_;
  TIdUDPServer* server_;
};

class TIdUDPServer : public TIdUDPBase {
 public:
  explicit TIdUDPServer(TComponent* AOwner);
  ~TIdUDPServer() override;

  TIdSocketHandles* Bindings() const { return bindings_.get(); }
  // Copies the items of AValue.
  void SetBindings(const TIdSocketHandles& AValue) { bindings_->Assign(AValue); }
  int DefaultPort() const { return bindings_->DefaultPort(); }
  void SetDefaultPort(int AValue) { bindings_->SetDefaultPort(AValue); }
  bool ThreadedEvent() const { return threaded_event_.load(); }
  void SetThreadedEvent(bool AValue) { threaded_event_.store(AValue); }

  // The binding of the latest delivery (binding 0 after opening); null while closed.
  TIdSocketHandle* Binding() const { return current_binding_.load(); }

  // Called by the listener thread for each datagram.
  void DeliverDatagram(TStream* AData, TIdSocketHandle* ABinding);

  void SetOnUDPRead(TUDPReadEvent AValue) { OnUDPRead = std::move(AValue); }

  TUDPReadEvent OnUDPRead;

 protected:
  void StopListening() override;
  bool IsOpen() override;
  void StartListening() override;
  void ApplyBroadcastFlag() override;
  virtual void RaiseUDPRead(TStream* AData, TIdSocketHandle* ABinding);

 private:
  std::unique_ptr<TIdSocketHandles> bindings_;
  std::atomic<bool> threaded_event_{false};
  std::atomic<TIdSocketHandle*> current_binding_{nullptr};
  std::unique_ptr<TIdUDPListenerThread> thread_;
};

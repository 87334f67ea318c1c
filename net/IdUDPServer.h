// The UDP server: one socket per binding and one listener thread that waits on all of
// them and hands each datagram to OnUDPRead, on the main thread unless ThreadedEvent.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  // Most datagrams read in one pass and handed over together; a burst larger than this
  // waits in the socket for the next pass.
  static constexpr int kBatchLimit = 64;
  // Most bytes of buffer the batch keeps: with a large buffer size fewer datagrams fit.
  static constexpr size_t kBatchBytes = 512 * 1024;

  TIdUDPListenerThread(int ABufferSize, TIdUDPServer* AOwner);
  ~TIdUDPListenerThread() override;

  // Delivers the datagrams read in this pass to the server, one by one in arrival order,
  // each with its sender recorded in its binding first. A failure of one delivery is
  // swallowed and the next goes on.
  void HandOver();

  // Milliseconds of one wait for datagrams; a stop is noticed at the latest after it.
  int AcceptWait() const { return accept_wait_; }

 protected:
  // One wait on all bindings; from each ready socket the datagrams already waiting are
  // read in batches, without waiting and up to the batch limit, then handed over in one
  // request. Every failure of a datagram is swallowed.
  void RunOnce() override;

 private:
  // Reads what ABinding has waiting into the batch; false when the batch is full.
  bool ReadWaiting(TIdSocketHandle* ABinding);

  int accept_wait_ = 1000;
  // One buffer of the buffer size for each datagram of a batch, in one block; pages that
  // no datagram reaches are never touched.
  std::unique_ptr<uint8_t[]> batch_bytes_;
  std::vector<TIdReceivedDatagram> batch_;
  std::vector<TIdSocketHandle*> batch_bindings_;
  int batch_used_ = 0;
  // The stream the handler gets: one datagram's bytes at a time.
  std::unique_ptr<TMemoryStream> buffer_;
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

  // Bytes of socket receive buffer asked of the system for each binding when opening,
  // so that a burst waits in the socket rather than being lost; 0 leaves the system's
  // default. The system may give less (read it back with IntegerOption).
  int ReceiveBufferSize() const { return receive_buffer_size_; }
  void SetReceiveBufferSize(int AValue) { receive_buffer_size_ = AValue; }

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
  int receive_buffer_size_ = 0;
  std::atomic<TIdSocketHandle*> current_binding_{nullptr};
  std::unique_ptr<TIdUDPListenerThread> thread_;
};

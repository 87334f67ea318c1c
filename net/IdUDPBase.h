// The base of the UDP components: open state, receive buffer size and broadcast permission.
#pragma once

#include <memory>

#include "net/IdComponent.h"
#include "net/IdSocketHandle.h"

constexpr int ID_UDP_BUFFERSIZE = 8192;

class TIdUDPBase : public TIdComponent {
 public:
  explicit TIdUDPBase(TComponent* AOwner);
  ~TIdUDPBase() override;

  // Reading tells whether the component is open; writing opens or closes it. While the
  // component loads (or sits in a designer) the value is only remembered, and applied
  // once loading is complete.
  bool Active() { return IsOpen(); }
  void SetActive(bool AValue);
  int BufferSize() const { return buffer_size_; }
  void SetBufferSize(int AValue) { buffer_size_ = AValue; }
  bool BroadcastEnabled() const { return broadcast_enabled_; }
  // Applied to every binding at once while open; stored otherwise.
  void SetBroadcastEnabled(bool AValue);

 protected:
  void Loaded() override;

  virtual void StopListening();
  virtual bool IsOpen();
  virtual void StartListening();
  // Writes the broadcast permission to the socket option of every binding.
  virtual void ApplyBroadcastFlag();

  bool design_time_active_ = false;
  // The client-side binding; a server leaves it empty.
  std::unique_ptr<TIdSocketHandle> binding_;

 private:
  int buffer_size_ = ID_UDP_BUFFERSIZE;
  bool broadcast_enabled_ = false;
};

// The 4-byte value of a Boolean socket option: all bits set for true.
inline int BooleanOption(bool AValue) {
  return AValue ? -1 : 0;
}

#include "net/IdUDPBase.h"

#include "net/IdStackConsts.h"

TIdUDPBase::TIdUDPBase(TComponent* AOwner) : TIdComponent(AOwner) {}

TIdUDPBase::~TIdUDPBase() {
  SetActive(false);
}

void TIdUDPBase::SetActive(bool AValue) {
  if (AValue == IsOpen()) return;
  if (IsLoading() || IsDesigning()) {
    design_time_active_ = AValue;
    return;
  }
  if (AValue)
    StartListening();
  else
    StopListening();
}

void TIdUDPBase::Loaded() {
  TIdComponent::Loaded();
  const bool active = design_time_active_;
  design_time_active_ = false;
  SetActive(active);
}

void TIdUDPBase::SetBroadcastEnabled(bool AValue) {
  if (broadcast_enabled_ == AValue) return;
  broadcast_enabled_ = AValue;
  // Only sockets that exist take the option; a remembered Active has none yet.
  if (!design_time_active_ && IsOpen()) ApplyBroadcastFlag();
}

void TIdUDPBase::StopListening() {
  binding_.reset();
}

bool TIdUDPBase::IsOpen() {
  return design_time_active_ || (binding_ && binding_->SocketOpen());
}

// The base has no binding to open of its own: a client makes it when it first sends.
void TIdUDPBase::StartListening() {}

void TIdUDPBase::ApplyBroadcastFlag() {
  if (!binding_) return;
  const int value = BooleanOption(broadcast_enabled_);
  binding_->SetOption(Id_SOL_SOCKET, Id_SO_BROADCAST, &value, sizeof value);
}

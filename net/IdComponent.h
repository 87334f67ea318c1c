// The base of the socket components: each holds a reference on the shared socket stack
// from its creation to its destruction.
#pragma once

#include <functional>
#include <string>

#include "framework/Classes.h"

class TIdBaseComponent : public TComponent {
 public:
  explicit TIdBaseComponent(TComponent* AOwner) : TComponent(AOwner) {}
};

enum TIdStatus {
  hsResolving,
  hsConnecting,
  hsConnected,
  hsDisconnecting,
  hsDisconnected,
  hsStatusText
};

using TIdStatusEvent =
    std::function<void(TObject* ASender, TIdStatus AStatus, const std::string& AStatusText)>;

class TIdComponent : public TIdBaseComponent {
 public:
  // Raises what creating the shared stack raises (the socket library cannot be loaded or
  // started); the component is not made then.
  explicit TIdComponent(TComponent* AOwner);
  ~TIdComponent() override;

  TIdStatusEvent OnStatus;
};

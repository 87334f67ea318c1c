/*
 * Binds each socket component's lifetime to one reference on the shared socket stack.
 */
#include "net/IdComponent.h"

#include "net/IdStack.h"

TIdComponent::TIdComponent(TComponent* AOwner) : TIdBaseComponent(AOwner) {
  AcquireStack();
}

TIdComponent::~TIdComponent() {
  ReleaseStack();
}

/*
 * Passes the owning application's minimize and restore events to this component's OnMinimize and
 * OnRestore handlers for as long as the component lives.
 */
#include "framework/AppEvnts.h"

#include "framework/Forms.h"

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) {
  if (TApplication* app = ApplicationOf(AOwner)) {
    app->AddMinimizeListener(this, [this](TObject* sender) {
      if (OnMinimize) OnMinimize(sender);
    });
    app->AddRestoreListener(this, [this](TObject* sender) {
      if (OnRestore) OnRestore(sender);
    });
  }
}

TApplicationEvents::~TApplicationEvents() {
  // The application is found through the owner again, as in the constructor, and every listener
  // registered under this pointer is dropped.
  if (TApplication* app = ApplicationOf(Owner())) app->RemoveListeners(this);
}

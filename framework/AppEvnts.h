// The application-events component: passes the application's events to its handlers.
#pragma once

#include "framework/Classes.h"

class TApplicationEvents : public TComponent {
 public:
  explicit TApplicationEvents(TComponent* AOwner);
  ~TApplicationEvents() override;

  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
};

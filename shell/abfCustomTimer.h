// A non-visual component with a hidden message window and one timer on it. The window
// is where other parts of the system send the component's messages (the tray's
// callbacks); the timer ticks only while Enabled, Interval > 0 and OnTimer is set.
#pragma once

#include <string_view>

#include "framework/Messages.h"
#include "framework/WinUser.h"
#include "shell/abfComponent.h"

// Raised when the platform refuses a timer.
extern const std::string_view SNoTimers;

class TabfCustomTimer : public TabfComponent {
 public:
  explicit TabfCustomTimer(TComponent* AOwner);
  ~TabfCustomTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned value);
  const TNotifyEvent& OnTimer() const { return on_timer_; }
  void SetOnTimer(TNotifyEvent handler);

  // The hidden message window.
  HWND WindowHandle() const { return window_; }

  // Stops the timer and starts it again when it should run.
  void UpdateTimer();

 protected:
  // The message window's procedure; descendants hand what they do not handle to it.
  virtual void WndProc(TMessage& Message);
  // One tick: fires OnTimer.
  virtual void Timer();

 private:
  bool enabled_ = true;
  unsigned interval_ = 1000;
  TNotifyEvent on_timer_;
  HWND window_ = nullptr;
};

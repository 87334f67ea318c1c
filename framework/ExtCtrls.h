// The timer.
#pragma once

#include <memory>

#include "framework/Classes.h"

class QTimer;

// Raises OnTimer on the main thread each time Interval milliseconds have passed, while
// Enabled, Interval > 0 and OnTimer is assigned. Counting starts when it is made.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned value);
  const TNotifyEvent& OnTimer() const { return on_timer_; }
  void SetOnTimer(TNotifyEvent handler);

 private:
  void UpdateTimer();

  bool enabled_ = true;
  unsigned interval_ = 1000;
  TNotifyEvent on_timer_;
  std::unique_ptr<QTimer> timer_;
};

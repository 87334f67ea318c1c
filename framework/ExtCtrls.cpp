/*
 * Backs TTimer with a QTimer. Each setter stores its value and calls UpdateTimer, which drops the
 * old QTimer and starts a new one only while enabled, with a nonzero interval and a handler.
 */
#include "framework/ExtCtrls.h"

#include <QTimer>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  on_timer_ = std::move(handler);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  // Rebuilding the timer starts counting again from zero.
  timer_.reset();
  if (!enabled_ || interval_ == 0 || !on_timer_) return;
  timer_ = std::make_unique<QTimer>();
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (on_timer_) on_timer_(this);
  });
  timer_->start(static_cast<int>(interval_));
}

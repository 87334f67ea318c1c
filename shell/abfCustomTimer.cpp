/*
 * Gives a component a hidden window whose procedure calls the virtual WndProc, and a single timer
 * with a fixed id on it. Each property setter goes through UpdateTimer, which kills and re-creates
 * the timer so a new interval takes effect at once. WM_TIMER runs Timer, and an exception from a
 * tick goes to the application's handler instead of escaping the window procedure.
 */
#include "shell/abfCustomTimer.h"

#include "framework/Forms.h"
#include "framework/SysUtils.h"

// English, then the Russian text in Windows-1251.
const std::string_view SNoTimers =
    "Not enough timers available / "
    "\xCD\xE5\xF2 \xE4\xEE\xF1\xF2\xF3\xEF\xED\xFB\xF5 \xF2\xE0\xE9\xEC\xE5\xF0\xEE\xE2";

namespace {
constexpr UINT_PTR kTimerId = 1;
}

TabfCustomTimer::TabfCustomTimer(TComponent* AOwner) : TabfComponent(AOwner) {
  // The window calls the virtual procedure, so a descendant's override answers once
  // its construction is complete.
  window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

// The timer is killed before the window goes, so no tick reaches an object that is half destroyed.
TabfCustomTimer::~TabfCustomTimer() {
  enabled_ = false;
  KillTimer(window_, kTimerId);
  DeallocateHWnd(window_);
}

void TabfCustomTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TabfCustomTimer::SetInterval(unsigned value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TabfCustomTimer::SetOnTimer(TNotifyEvent handler) {
  on_timer_ = std::move(handler);
  UpdateTimer();
}

void TabfCustomTimer::UpdateTimer() {
  KillTimer(window_, kTimerId);
  if (interval_ != 0 && enabled_ && on_timer_) {
    if (SetTimer(window_, kTimerId, interval_, nullptr) == 0)
      throw EOutOfResources(std::string(SNoTimers));
  }
}

void TabfCustomTimer::WndProc(TMessage& Message) {
  if (Message.Msg == WM_TIMER) {
    try {
      Timer();
    } catch (...) {
      if (TApplication* app = ApplicationOf(this)) app->HandleException(std::current_exception());
    }
    return;
  }
  Message.Result = DefWindowProcA(window_, Message.Msg, Message.WParam, Message.LParam);
}

void TabfCustomTimer::Timer() {
  if (on_timer_) on_timer_(this);
}

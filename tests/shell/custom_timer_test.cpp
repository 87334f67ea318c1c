/*
 * Tests a timer component that calls its OnTimer handler from timer messages, and a hook class
 * that chains procedures on a window. Ticks arrive only as queued messages, so the tests pump the
 * event loop between steps with RunUntil or RunFor. The fixture creates a timer owned by the test
 * application and frees it at the end unless the test already has. A failing tick reaches the
 * application's message box, which the tests capture through OnMessageBox.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/SysUtils.h"
#include "shell/abfAppHook.h"
#include "shell/abfCustomTimer.h"
#include "tests/support/TestApp.h"

namespace {

// Runs the event loop until done() or the time is up.
template <class Pred>
bool RunUntil(Pred done, int ms = 3000) {
  // Pumps events in waits of at most 20 ms. done is checked once more at the end, so a condition
  // met during the last wait still counts.
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return done();
}

// Unlike RunUntil, always runs for the whole time, for checks that nothing happens.
void RunFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

class CustomTimer : public ::testing::Test {
 protected:
  ~CustomTimer() override {
    // The handler is cleared before the timer is freed, so no later message box calls a lambda
    // whose captured locals are gone.
    TestApp().OnMessageBox = nullptr;
    if (timer_) timer_->Free();
  }
  // Owned by the application, whose report a failing tick reaches.
  TabfCustomTimer* timer_ = TComponent::Create<TabfCustomTimer>(&TestApp());
};

// Ticks need all three of a handler, a nonzero interval and Enabled; taking any one away stops
// them.
TEST_F(CustomTimer, TicksOnlyWithAHandlerAnIntervalAndEnabled) {
  int ticks = 0;
  timer_->SetInterval(20);
  RunFor(100);
  EXPECT_EQ(ticks, 0) << "no handler, no timer";
  timer_->SetOnTimer([&](TObject*) { ++ticks; });
  EXPECT_TRUE(RunUntil([&] { return ticks >= 2; }));

  // The interval becomes 0 while the handler stays set; at_stop is taken after this, so ticks from
  // before the stop are not counted against it.
  timer_->SetInterval(0);
  int at_stop = ticks;
  RunFor(100);
  EXPECT_EQ(ticks, at_stop) << "interval 0, no timer";

  timer_->SetInterval(20);
  // Restoring the interval while Enabled is false must not start the timer again.
  timer_->SetEnabled(false);
  RunFor(100);
  EXPECT_EQ(ticks, at_stop);
}

TEST_F(CustomTimer, ATickThatFailsIsReportedAndLaterTicksComeOn) {
  std::vector<std::string> shown;
  TestApp().OnMessageBox = [&](const std::string& text, const std::string&, unsigned) {
    shown.push_back(text);
    return IDOK;
  };
  int ticks = 0;
  timer_->SetInterval(20);
  timer_->SetOnTimer([&](TObject*) {
    // Only the first tick throws. Its text reaches the message box with a period added, and ticks
    // 2 and 3 still arrive, so an exception does not stop the timer.
    if (++ticks == 1) throw Exception("Tick failed");
  });
  EXPECT_TRUE(RunUntil([&] { return ticks >= 3; }));
  EXPECT_EQ(shown, std::vector<std::string>{"Tick failed."});
}

TEST_F(CustomTimer, NoTickArrivesAfterTheComponentIsGone) {
  int ticks = 0;
  timer_->SetInterval(10);
  timer_->SetOnTimer([&](TObject*) { ++ticks; });
  // The window is taken before Free, so the test can check afterwards that freeing destroyed it.
  HWND window = timer_->WindowHandle();
  ASSERT_TRUE(IsWindow(window));
  timer_->Free();
  // Nulled so the fixture's destructor does not free the timer a second time.
  timer_ = nullptr;
  EXPECT_FALSE(IsWindow(window));
  // 60 ms covers six 10 ms intervals, and no tick may arrive in them.
  RunFor(60);
  EXPECT_EQ(ticks, 0);
}

TEST_F(CustomTimer, ARefusedTimerRaisesTheOutOfResourcesText) {
  // Use up the process's timers on another window.
  HWND hog = AllocateHWnd([](TMessage&) {});
  // Takes timer ids on another window until SetTimer refuses or kTimerLimit is reached, so the
  // component's own request fails.
  for (UINT_PTR id = 1; id <= kTimerLimit; ++id)
    if (SetTimer(hog, id, 60000, nullptr) == 0) break;
  timer_->SetInterval(20);
  try {
    // The timer is requested only once a handler is set, so the refusal is raised from SetOnTimer.
    timer_->SetOnTimer([](TObject*) {});
    ADD_FAILURE() << "no error";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(std::string(e.what()), std::string(SNoTimers));
    // The first 27 characters are exactly the phrase "Not enough timers available".
    EXPECT_EQ(std::string(e.what()).substr(0, 27), "Not enough timers available");
  }
  // Destroying the hog window gives its timers back; the SetOnTimer call below would throw again
  // if it did not.
  DeallocateHWnd(hog);
  timer_->SetOnTimer([](TObject*) {});  // timers are there again
}

// Hooks on the application window: the last installed sees a message first, each
// passes it on, and the bottom procedure's answer comes back.
TEST(ApplicationHook, ChainsNewestFirstAndComesOffInReverse) {
  std::vector<std::string> seen;
  // Bottom procedure. Its 42 must come back from SendMessageA through both hooks, which shows each
  // hook passes on the result.
  WNDPROC base = MakeObjectInstance([&](TMessage& m) {
    seen.push_back("window");
    m.Result = 42;
  });
  HWND window = CreateFrameworkWindow("TApplication", "Chain", base);
  TabfApplicationHook first, second;
  // CallSaved passes the message to the procedure that was in place when this hook was installed;
  // a hook that skips it ends the chain there.
  first.Hook(window, [&](TMessage& m) {
    seen.push_back("first");
    first.CallSaved(m);
  });
  second.Hook(window, [&](TMessage& m) {
    seen.push_back("second");
    second.CallSaved(m);
  });
  EXPECT_EQ(SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0), 42);
  EXPECT_EQ(seen, (std::vector<std::string>{"second", "first", "window"}));

  // Unhooking in reverse order of installation gives each saved procedure back in turn, so only
  // the base answers afterwards.
  second.Unhook();
  first.Unhook();
  seen.clear();
  SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"window"});
  // The window is destroyed before its procedure instance is freed, so no message can reach freed
  // code.
  DestroyWindow(window);
  FreeObjectInstance(base);
}

// The application's own window sees its minimising before the minimise event.
TEST(ApplicationHook, SeesTheMinimiseBeforeTheApplicationsEvent) {
  std::vector<std::string> seen;
  TabfApplicationHook hook;
  // Records each WM_SIZE with its wParam, then passes it on.
  hook.Hook(TestApp().Handle(), [&](TMessage& m) {
    if (m.Msg == WM_SIZE) seen.push_back(m.WParam == SIZE_MINIMIZED ? "minimised" : "restored");
    hook.CallSaved(m);
  });
  TestApp().OnMinimize = [&](TObject*) { seen.push_back("event"); };
  TestApp().Minimize();
  TestApp().Restore();
  TestApp().OnMinimize = nullptr;
  // The window's minimise message comes before OnMinimize; Restore adds the restored entry.
  EXPECT_EQ(seen, (std::vector<std::string>{"minimised", "event", "restored"}));
}

}  // namespace

/*
 * Tests a tray icon component against a recording notification area. The area keeps each call's
 * action and record in calls_ instead of showing an icon. Each test builds a form that owns the
 * icon. SetVisible, SetHint, ShowBalloon and SetIconID turn into add, modify or delete calls.
 * Callbacks are simulated by sending WM_TRAYICONCALLBACK to the icon's window with a mouse or
 * balloon code as lParam, and the tests check which events fire. Further tests cover hiding into
 * the tray on minimise, the shell's restart message and a popup menu that is freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/AppEvnts.h"
#include "framework/Menus.h"
#include "shell/abfTrayIcon.h"
#include "tests/support/RecordingNotificationArea.h"
#include "tests/support/TestApp.h"

namespace {

// A form of the test application with a tray icon, as a program's main window has.
class TrayIcon : public ::testing::Test {
 protected:
  TrayIcon() {
    form_ = TestApp().CreateForm<TForm>();
    // The icon is owned by the form, so the destructor frees only the form.
    tray_ = TComponent::Create<TabfTrayIcon>(form_);
    tray_->SetName("abfTrayIcon1");
  }
  ~TrayIcon() override { form_->Free(); }

  // Delivers a callback of the notification area to the icon's window.
  void Callback(LPARAM code) { SendMessageA(tray_->WindowHandle(), WM_TRAYICONCALLBACK, 0, code); }

  // calls_ binds to the recording area's list, so it must be declared after tray_area_.
  TScopedNotificationArea tray_area_;
  std::vector<TRecordingNotificationArea::Call>& calls_ = tray_area_->calls;
  TForm* form_;
  TabfTrayIcon* tray_;
};

TEST_F(TrayIcon, SendsTheRecordFieldByFieldForAddModifyBalloonAndDelete) {
  tray_->SetHint("Korvantis ServerService  Running...");
  tray_->SetVisible(true);
  tray_->SetInfoText("Korvantis POS Server Service is running.");
  tray_->SetInfoTitle("Korvantis Server");
  tray_->SetInfoTimeout(100);
  tray_->SetInfoType(tiiInfo);
  tray_->ShowBalloon();
  tray_->SetHint("other");
  tray_->SetVisible(false);

  // Five calls: modify for the first hint, add when shown, modify for the balloon, modify for the
  // new hint and delete when hidden.
  ASSERT_EQ(calls_.size(), 5u);
  std::vector<DWORD> actions;
  for (auto& c : calls_) actions.push_back(c.message);
  // The hint before Visible changes a record no tray holds yet.
  EXPECT_EQ(actions, (std::vector<DWORD>{NIM_MODIFY, NIM_ADD, NIM_MODIFY, NIM_MODIFY, NIM_DELETE}));

  // The add record uses the icon's own window, icon id 0, and the message, icon and tip flags,
  // with no state bits.
  const NOTIFYICONDATAA& add = calls_[1].data;
  EXPECT_EQ(add.cbSize, 488u);
  EXPECT_EQ(add.hWnd, tray_->WindowHandle());
  EXPECT_EQ(add.uID, 0u);
  EXPECT_EQ(add.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  EXPECT_EQ(add.uCallbackMessage, 1235u);
  EXPECT_STREQ(add.szTip, "Korvantis ServerService  Running...");
  EXPECT_EQ(add.dwState, 0u);
  EXPECT_EQ(add.dwStateMask, 0u);

  const NOTIFYICONDATAA& balloon = calls_[2].data;
  // The balloon record carries only the info flag, with its type, timeout, text and title.
  EXPECT_EQ(balloon.uFlags, NIF_INFO);
  EXPECT_EQ(balloon.dwInfoFlags, NIIF_INFO);
  EXPECT_EQ(balloon.uTimeout, 100u);
  EXPECT_STREQ(balloon.szInfo, "Korvantis POS Server Service is running.");
  EXPECT_STREQ(balloon.szInfoTitle, "Korvantis Server");

  // The balloon leaves the flags word alone: the next change sends the usual flags.
  EXPECT_EQ(calls_[3].data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  EXPECT_STREQ(calls_[3].data.szTip, "other");
  // The delete record still carries the message and tip flags, but not the icon flag.
  EXPECT_EQ(calls_[4].data.uFlags, NIF_MESSAGE | NIF_TIP);
}

TEST_F(TrayIcon, CutsTheTipTheBalloonTextAndItsTitle) {
  tray_->SetInfoText(std::string(300, 't'));
  tray_->SetInfoTitle(std::string(100, 'i'));
  tray_->SetHint(std::string(200, 'h'));
  tray_->ShowBalloon();
  // Two calls, because the icon is not shown: a modify for the hint and one for the balloon.
  ASSERT_EQ(calls_.size(), 2u);
  // Each text is cut to one less than its fixed field, leaving room for the terminator: 200 hint
  // characters become 127, 300 become 255 and 100 become 63.
  EXPECT_EQ(std::string(calls_[0].data.szTip), std::string(127, 'h'));
  EXPECT_EQ(std::string(calls_[1].data.szInfo), std::string(255, 't'));
  EXPECT_EQ(std::string(calls_[1].data.szInfoTitle), std::string(63, 'i'));

  // Turning ShowHint off sends one more record with an empty tip.
  tray_->SetShowHint(false);
  EXPECT_STREQ(calls_.back().data.szTip, "");
}

TEST_F(TrayIcon, TurnsEachCallbackIntoItsEvents) {
  std::vector<std::string> events;
  tray_->OnMouseMove = [&](TObject*, TShiftState, int, int) { events.push_back("move"); };
  // Gives the button name and marks a missing shift-state flag, so a wrong shift state shows up in
  // the event text.
  auto button = [](TMouseButton b, TShiftState s) {
    std::string name = b == mbLeft ? "left" : b == mbRight ? "right" : "middle";
    TShiftState flag = b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
    return name + ((s & flag) ? "" : "(no button flag)");
  };
  tray_->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int, int) {
    events.push_back("down " + button(b, s));
  };
  tray_->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState s, int, int) {
    events.push_back("up " + button(b, s));
  };
  tray_->OnClick = [&](TObject*) { events.push_back("click"); };
  tray_->OnDblClick = [&](TObject*) { events.push_back("dblclick"); };
  tray_->OnPopupMenu = [&](TObject*) { events.push_back("popup"); };
  tray_->OnBalloonShow = [&](TObject*) { events.push_back("balloon shown"); };
  tray_->OnBalloonTimeout = [&](TObject*) { events.push_back("balloon timed out"); };
  tray_->OnBalloonClick = [&](TObject*) { events.push_back("balloon clicked"); };

  // A release raises click only after a left press. Right and middle give no click. Right and
  // middle double clicks and the balloon-hide code raise nothing.
  struct Case {
    std::vector<LPARAM> codes;
    std::vector<std::string> events;
  } cases[] = {
      {{WM_MOUSEMOVE}, {"move"}},
      {{WM_LBUTTONDOWN, WM_LBUTTONUP}, {"down left", "up left", "click"}},
      // A double click as the tray sends it: the second release has no pending click.
      {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
       {"down left", "up left", "click", "dblclick", "up left"}},
      {{WM_RBUTTONDOWN, WM_RBUTTONUP}, {"down right", "up right"}},
      {{WM_MBUTTONDOWN, WM_MBUTTONUP}, {"down middle", "up middle"}},
      {{NIN_BALLOONSHOW, NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK},
       {"balloon shown", "balloon timed out", "balloon clicked"}},
      {{WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK, NIN_BALLOONHIDE}, {}},
  };
  for (const Case& c : cases) {
    events.clear();
    // Each case starts with no events and delivers its codes in order.
    for (LPARAM code : c.codes) Callback(code);
    EXPECT_EQ(events, c.events) << "first code " << c.codes.front();
  }

  // Disabled, nothing at all happens.
  tray_->SetEnabled(false);
  events.clear();
  // The codes cover mouse, button and balloon callbacks, and none of them raises an event while
  // the icon is disabled.
  for (LPARAM code :
       std::initializer_list<LPARAM>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                     WM_RBUTTONUP, NIN_BALLOONSHOW, NIN_BALLOONUSERCLICK})
    Callback(code);
  EXPECT_TRUE(events.empty());
}

TEST_F(TrayIcon, ADoubleClickHidesAShownWindowAndBringsAHiddenOneBack) {
  tray_->SetMinimizeToTray(true);
  tray_->SetVisible(true);
  form_->SetVisible(true);
  int minimised = 0;
  TestApp().OnMinimize = [&](TObject*) { ++minimised; };

  // With minimise-to-tray, the first double click hides the shown form and the second shows it
  // again; neither counts as a minimise.
  Callback(WM_LBUTTONDBLCLK);
  EXPECT_FALSE(form_->Visible());
  Callback(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(form_->Visible());
  EXPECT_EQ(minimised, 0) << "hiding by double click is no minimise";
  TestApp().OnMinimize = nullptr;

  // Without minimise-to-tray a double click only raises the event.
  tray_->SetMinimizeToTray(false);
  int double_clicks = 0;
  tray_->OnDblClick = [&](TObject*) { ++double_clicks; };
  // Only the event fires, and the form stays visible.
  Callback(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(form_->Visible());
  EXPECT_EQ(double_clicks, 1);
}

TEST_F(TrayIcon, ADoubleClickClicksTheMenusDefaultItemInstead) {
  auto* menu = TComponent::Create<TPopupMenu>(form_);
  auto* plain = TComponent::Create<TMenuItem>(form_);
  auto* preferred = TComponent::Create<TMenuItem>(form_);
  menu->Items()->Add(plain);
  menu->Items()->Add(preferred);
  std::vector<std::string> clicked;
  plain->OnClick = [&](TObject*) { clicked.push_back("plain"); };
  preferred->OnClick = [&](TObject*) { clicked.push_back("preferred"); };
  preferred->SetDefault(true);
  tray_->SetPopupMenu(menu);
  tray_->SetMinimizeToTray(true);
  form_->SetVisible(true);

  // A default menu item takes the double click, so it is clicked and the form is not hidden.
  Callback(WM_LBUTTONDBLCLK);
  EXPECT_EQ(clicked, std::vector<std::string>{"preferred"});
  EXPECT_TRUE(form_->Visible()) << "the default item takes the double click";
}

TEST_F(TrayIcon, TheShellsRestartMessageAddsTheIconAgain) {
  tray_->SetVisible(true);
  calls_.clear();
  // The shell's restart message makes a shown icon send delete and then add.
  BroadcastWindowMessage(RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].message, NIM_DELETE);
  EXPECT_EQ(calls_[1].message, NIM_ADD);

  // Not in the tray: nothing to add.
  tray_->SetVisible(false);
  calls_.clear();
  // With the icon hidden, the same broadcast sends nothing.
  BroadcastWindowMessage(RegisterWindowMessageA("taskbarcreated"), 0, 0);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(TrayIcon, ANewIconIdTakesTheIconOutAndBringsItBackUnderTheNewId) {
  tray_->SetVisible(true);
  calls_.clear();
  // A new id while shown deletes the icon under the old id 0, then adds it under 7.
  tray_->SetIconID(7);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].message, NIM_DELETE);
  EXPECT_EQ(calls_[0].data.uID, 0u);
  EXPECT_EQ(calls_[1].message, NIM_ADD);
  EXPECT_EQ(calls_[1].data.uID, 7u);
  // Setting Visible to the value it already has sends no call.
  tray_->SetVisible(true);
  EXPECT_EQ(calls_.size(), 2u) << "setting Visible to its value does nothing";
}

TEST_F(TrayIcon, FreeingTheMenuClearsPopupMenu) {
  auto* menu = TComponent::Create<TPopupMenu>(form_);
  tray_->SetPopupMenu(menu);
  // Freeing the menu clears PopupMenu, so a right release then raises only OnMouseUp, without
  // OnPopupMenu.
  menu->Free();
  EXPECT_EQ(tray_->PopupMenu(), nullptr);
  std::vector<std::string> events;
  tray_->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
  tray_->OnPopupMenu = [&](TObject*) { events.push_back("popup"); };
  Callback(WM_RBUTTONUP);
  EXPECT_EQ(events, std::vector<std::string>{"up"});
}

// The minimise path: the hook hides the window, then the application's minimise
// event asks for the balloon; a second minimise while minimised shows nothing.
TEST_F(TrayIcon, MinimisingHidesIntoTheTrayBeforeTheBalloonShows) {
  tray_->SetMinimizeToTray(true);
  tray_->SetVisible(true);
  form_->SetVisible(true);
  std::vector<bool> visible_at_balloon;
  // This OnMinimize runs after the hook has hidden the form, so the visibility it records is
  // false.
  auto* events = TComponent::Create<TApplicationEvents>(form_);
  events->OnMinimize = [&](TObject*) {
    visible_at_balloon.push_back(form_->Visible());
    tray_->ShowBalloon();
  };
  calls_.clear();
  TestApp().Minimize();
  // A second Minimize while already minimised raises no second balloon, which leaves one record
  // with only the info flag.
  TestApp().Minimize();
  EXPECT_EQ(visible_at_balloon, std::vector<bool>{false});
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].data.uFlags, NIF_INFO);

  // The icon brings it back.
  Callback(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(form_->Visible());
  EXPECT_FALSE(TestApp().IsMinimized());
}

// Without a tray to hide into, minimising leaves the window on the taskbar.
TEST_F(TrayIcon, WithoutATrayMinimisingLeavesTheWindowReachable) {
  // The area reports no tray: minimising keeps the form visible and in the minimised state, while
  // the icon still counts as shown.
  tray_area_->SetAvailable(false);
  tray_->SetMinimizeToTray(true);
  tray_->SetVisible(true);
  form_->SetVisible(true);
  TestApp().Minimize();
  EXPECT_TRUE(form_->Visible());
  EXPECT_EQ(form_->WindowState(), wsMinimized);
  EXPECT_TRUE(tray_->Visible()) << "the refusal is not noticed";
  // Restored so that later tests start with the application not minimised.
  TestApp().Restore();
}

}  // namespace

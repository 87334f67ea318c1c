// The notification area: what reaches it through Shell_NotifyIconA, what the desktop's
// area reads of a record, how tray clicks become callback codes, and the refusals of
// the desktop's area where no tray host runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/Messages.h"
#include "framework/ShellApi.h"
#include "framework/TrayArea.h"
#include "framework/WinUser.h"
#include "support/RecordingNotificationArea.h"

namespace {

// The handle each Record carries; the desktop test replaces it with a window it creates.
HWND const kWindow = reinterpret_cast<HWND>(0x1234);

// Starts from a zeroed record, so unset fields are zero; the tip is copied up to the size of
// szTip, and a tip that long fills it with no terminator, leaving the record's size and the
// reader's limits to bound it.
NOTIFYICONDATAA Record(DWORD size, UINT flags, const std::string& tip = "") {
  NOTIFYICONDATAA data{};
  data.cbSize = size;
  data.hWnd = kWindow;
  data.uID = 7;
  data.uFlags = flags;
  data.uCallbackMessage = WM_USER + 211;
  std::memcpy(data.szTip, tip.data(), std::min(tip.size(), sizeof data.szTip));
  return data;
}

TEST(NotificationAreaTest, CallsReachTheInstalledAreaWithTheirRecord) {
  TScopedNotificationArea area;
  NOTIFYICONDATAA data = Record(NOTIFYICONDATAA_V2_SIZE, NIF_MESSAGE | NIF_TIP, "Hint");
  // A second ADD of the same window and id is refused, as is MODIFY once the icon is deleted; the
  // area records each call with its result either way.
  EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
  std::strcpy(data.szTip, "Changed");
  EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
  EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));

  ASSERT_EQ(area->calls.size(), 5u);
  const std::vector<DWORD> messages = {NIM_ADD, NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_MODIFY};
  const std::vector<BOOL> results = {TRUE, FALSE, TRUE, TRUE, FALSE};
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(area->calls[i].message, messages[i]) << i;
    EXPECT_EQ(area->calls[i].result, results[i]) << i;
  }
  // Each call keeps the record as it was then.
  EXPECT_EQ(area->calls[0].Tip(), "Hint");
  EXPECT_EQ(area->calls[2].Tip(), "Changed");
  EXPECT_EQ(area->calls[0].data.uCallbackMessage, WM_USER + 211u);
}

TEST(NotificationAreaTest, RecordsNoShellTakesAreRefusedBeforeAnyArea) {
  TScopedNotificationArea area;
  NOTIFYICONDATAA small = Record(NOTIFYICONDATAA_V1_SIZE - 1, NIF_TIP, "x");
  NOTIFYICONDATAA good = Record(NOTIFYICONDATAA_V1_SIZE, NIF_TIP, "x");
  // A null record, a cbSize one short of the first version and an unknown message are refused by
  // Shell_NotifyIconA itself, so the area records no call.
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &small));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE + 1, &good));
  EXPECT_TRUE(area->calls.empty());
}

TEST(NotificationAreaTest, TheReplacedAreaComesBackAfterTheScope) {
  NOTIFYICONDATAA data = Record(NOTIFYICONDATAA_V2_SIZE, NIF_TIP, "outer");
  TScopedNotificationArea outer;
  {
    // Scopes nest: the inner area takes calls while it lives, and its end puts the outer one back.
    TScopedNotificationArea inner;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_EQ(inner->calls.size(), 1u);
  }
  EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
  EXPECT_EQ(outer->calls.size(), 1u);
}

// The offscreen platform has no tray host: like Windows without a notification area,
// every call is refused and the program goes on.
TEST(DesktopNotificationAreaTest, WithoutATrayHostEveryCallIsRefused) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  // Takes out the installed area so the calls below reach the desktop's own; the previous one is
  // put back at the end.
  std::unique_ptr<TNotificationArea> replaced = SetNotificationArea(nullptr);
  int callbacks = 0;
  // Counts callback messages sent to the window; processing events below gives any queued one time
  // to arrive, and none must.
  WNDPROC proc = MakeObjectInstance([&](TMessage& m) {
    if (m.Msg == WM_USER + 211) ++callbacks;
  });
  HWND window = CreateFrameworkWindow("TrayTestWindow", "", proc);
  NOTIFYICONDATAA data = Record(NOTIFYICONDATAA_V2_SIZE, NIF_MESSAGE | NIF_TIP | NIF_INFO, "Hint");
  data.hWnd = window;
  std::strcpy(data.szInfo, "Running");
  for (DWORD message : {NIM_ADD, NIM_MODIFY, NIM_DELETE})
    EXPECT_FALSE(Shell_NotifyIconA(message, &data)) << message;
  QCoreApplication::processEvents();
  EXPECT_EQ(callbacks, 0);
  DestroyWindow(window);
  FreeObjectInstance(proc);
  SetNotificationArea(std::move(replaced));
}

TEST(DesktopNotificationAreaTest, ReadsTheFieldsThatSizeAndFlagsName) {
  const std::string long_tip(150, 't');
  struct Case {
    const char* name;
    DWORD size;
    UINT flags;
    bool message, icon, balloon;
    size_t tip_length;  // npos: no tip
  };
  // A record of the first size yields message, icon and at most 63 tip characters but no balloon,
  // even with NIF_INFO; the second size adds the balloon and allows 127; any size short of the
  // second reads as the first. A field whose flag is missing is absent even when the record holds
  // it.
  const Case cases[] = {
      {"basic, all flags", NOTIFYICONDATAA_V1_SIZE, NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO,
       true, true, false, 63},
      {"extended, all flags", NOTIFYICONDATAA_V2_SIZE, NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO,
       true, true, true, 127},
      {"between the sizes", NOTIFYICONDATAA_V2_SIZE - 1, NIF_TIP | NIF_INFO, false, false, false,
       63},
      {"balloon only", NOTIFYICONDATAA_V2_SIZE, NIF_INFO, false, false, true, std::string::npos},
      {"nothing named", NOTIFYICONDATAA_V2_SIZE, 0, false, false, false, std::string::npos},
  };
  for (const Case& c : cases) {
    NOTIFYICONDATAA data = Record(c.size, c.flags, long_tip);
    // Only whether an icon is read is checked, not its value.
    data.hIcon = reinterpret_cast<HICON>(0x40);
    std::strcpy(data.szInfo, "Text");
    std::strcpy(data.szInfoTitle, "Title");
    data.uTimeout = 100;
    data.dwInfoFlags = NIIF_INFO;
    TNotifyFields f = ReadNotifyRecord(data);
    EXPECT_EQ(f.callback_message.has_value(), c.message) << c.name;
    EXPECT_EQ(f.icon.has_value(), c.icon) << c.name;
    EXPECT_EQ(f.tip ? f.tip->size() : std::string::npos, c.tip_length) << c.name;
    ASSERT_EQ(f.balloon.has_value(), c.balloon) << c.name;
    if (f.balloon) {
      EXPECT_EQ(f.balloon->text, "Text");
      EXPECT_EQ(f.balloon->title, "Title");
      EXPECT_EQ(f.balloon->timeout, 100u);
      EXPECT_EQ(f.balloon->flags, NIIF_INFO);
    }
  }
  NOTIFYICONDATAA short_tip = Record(NOTIFYICONDATAA_V2_SIZE, NIF_TIP, "Korvantis");
  // A tip shorter than the limit comes back whole.
  EXPECT_EQ(ReadNotifyRecord(short_tip).tip, "Korvantis");
}

TEST(DesktopNotificationAreaTest, TrayClicksBecomeTheCallbackCodesInOrder) {
  const LPARAM ld = WM_LBUTTONDOWN, lu = WM_LBUTTONUP, ldbl = WM_LBUTTONDBLCLK;
  const int interval = 400;
  struct Step {
    QSystemTrayIcon::ActivationReason reason;
    long long at;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<LPARAM> codes;
  };
  using R = QSystemTrayIcon;
  const Case cases[] = {
      {"click", {{R::Trigger, 0}}, {ld, lu}},
      {"right click", {{R::Context, 0}}, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {"middle click", {{R::MiddleClick, 0}}, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
      {"double click alone", {{R::DoubleClick, 0}}, {ld, lu, ldbl, lu}},
      // Hosts that report only clicks.
      {"two quick clicks", {{R::Trigger, 0}, {R::Trigger, 300}}, {ld, lu, ldbl, lu}},
      {"two slow clicks", {{R::Trigger, 0}, {R::Trigger, 401}}, {ld, lu, ld, lu}},
      {"three quick clicks",
       {{R::Trigger, 0}, {R::Trigger, 100}, {R::Trigger, 200}},
       {ld, lu, ldbl, lu, ld, lu}},
      // Hosts that report the double click after its clicks, or after the first.
      {"clicks then double click",
       {{R::Trigger, 0}, {R::Trigger, 100}, {R::DoubleClick, 100}},
       {ld, lu, ldbl, lu}},
      {"click then double click", {{R::Trigger, 0}, {R::DoubleClick, 100}}, {ld, lu, ldbl, lu}},
      {"right click between",
       {{R::Trigger, 0}, {R::Context, 50}, {R::Trigger, 100}},
       {ld, lu, WM_RBUTTONDOWN, WM_RBUTTONUP, ld, lu}},
      {"unknown", {{R::Unknown, 0}}, {}},
  };
  for (const Case& c : cases) {
    TTrayClickTranslator translator;
    std::vector<LPARAM> codes;
    for (const Step& s : c.steps) {
      // Activated takes a reason, a time in milliseconds and the double-click interval, and
      // returns the mouse codes for that report. Two clicks 300 ms apart, within 400, turn the
      // second into a double-click and a release; 401 apart they stay two clicks. A third quick
      // click starts a new pair. A double-click report after its two clicks adds nothing, and
      // after one click supplies the second half. A right click between two clicks keeps them
      // apart, and Unknown yields nothing.
      std::vector<LPARAM> step = translator.Activated(s.reason, s.at, interval);
      codes.insert(codes.end(), step.begin(), step.end());
    }
    EXPECT_EQ(codes, c.codes) << c.name;
  }
}

TEST(DesktopNotificationAreaTest, ATrayHostThatAppearsIsToldOnce) {
  // Appeared is true only when availability goes from false to true: for false, true, true, false,
  // false, true that is the second and the last. A watch that starts with a host present reports
  // nothing for true.
  TTrayHostWatch watch(false);
  std::vector<bool> told;
  for (bool available : {false, true, true, false, false, true})
    told.push_back(watch.Appeared(available));
  EXPECT_EQ(told, (std::vector<bool>{false, true, false, false, false, true}));
  TTrayHostWatch present(true);
  EXPECT_FALSE(present.Appeared(true));
}

}  // namespace

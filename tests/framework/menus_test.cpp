/*
 * Tests the popup menu over Qt: which items it shows and how, when a chosen item's click runs,
 * what happens when items or the menu are freed while open, and that Popup does nothing without
 * widgets. TrayMenu owns a menu built from the tray captions and logs each click, marking those
 * that run while a popup is still active. WhileOpen sets a zero-delay timer before Popup, so the
 * check runs inside Popup's modal loop, and logs "returned" once Popup gives control back. The
 * order of log entries then shows whether a click ran before or after Popup returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "framework/Menus.h"
#include "tests/support/Harness.h"

namespace {

// The tray menu of the program: what the user sees, in order.
const std::vector<std::string> kTrayCaptions = {"Show", "Hide", "-", "-", "-", "Mid Way", "-", "-",
                                                "-",    "-",    "-", "-", "-", "Exit..."};

struct TrayMenu {
  TComponent owner{nullptr};
  // Owned by owner, as is each item Add creates, so all of them go with the fixture.
  TPopupMenu* menu = TComponent::Create<TPopupMenu>(&owner);
  std::vector<std::string> log;

  TrayMenu() {
    for (const std::string& caption : kTrayCaptions) Add(caption);
  }
  TMenuItem* Add(const std::string& caption) {
    auto* item = TComponent::Create<TMenuItem>(&owner);
    item->SetCaption(caption);
    item->OnClick = [this, caption](TObject*) {
      // The suffix marks a click that runs while any popup widget is still active, which the tests
      // expect never to see.
      log.push_back(QApplication::activePopupWidget() ? caption + " while open" : caption);
    };
    menu->Items()->Add(item);
    return item;
  }
  // Returns the first top-level item with that caption, or null.
  TMenuItem* Item(const std::string& caption) const {
    for (int i = 0; i < menu->Items()->Count(); ++i)
      if (menu->Items()->Items(i)->Caption() == caption) return menu->Items()->Items(i);
    return nullptr;
  }
  // Opens the menu; from inside its loop Act gets the open menu, which is closed
  // afterwards unless Act chose something.
  void WhileOpen(const std::function<void(QMenu&)>& act) {
    QObject guard;  // no late call into a later test when the menu never opened
    bool opened = false;
    TPopupMenu* popup = menu;
    // The timer fires inside Popup's loop; if MenuWidget is not a QMenu it returns without setting
    // opened, which fails the check below.
    QTimer::singleShot(0, &guard, [&] {
      auto* open = qobject_cast<QMenu*>(popup->MenuWidget());
      if (!open) return;
      opened = true;
      act(*open);
      // Closing ends the loop so Popup returns; an action chosen by Act has already closed the
      // menu.
      if (open->isVisible()) open->close();
    });
    menu->Popup(30, 40);
    log.push_back("returned");
    EXPECT_TRUE(opened);
  }
};

QAction* ActionNamed(QMenu& menu, const std::string& text) {
  // Only visible actions count, so a hidden or freed item is not found.
  for (QAction* a : menu.actions())
    if (a->isVisible() && a->text().toStdString() == text) return a;
  return nullptr;
}

// What the user does: moves to the item and presses Enter.
void Choose(QMenu& menu, const std::string& text) {
  QAction* action = ActionNamed(menu, text);
  // An ASSERT in a void helper returns from Choose only, not from the test.
  ASSERT_NE(action, nullptr) << text;
  menu.setActiveAction(action);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&menu, &enter);
}

TEST(PopupMenuTest, ShowsTheVisibleItemsInOrderWithTheDefaultBold) {
  TrayMenu tray;
  tray.Add("Hidden")->SetVisible(false);
  // Moves the last item, the hidden one, to index 1; being invisible it must not appear, so the
  // expected list stays kTrayCaptions.
  tray.menu->Items()->Insert(1, tray.menu->Items()->Items(tray.menu->Items()->Count() - 1));
  tray.Item("Hide")->SetDefault(true);
  tray.Item("Show")->SetDefault(true);  // the default moves
  tray.Item("Mid Way")->SetEnabled(false);
  tray.Item("Exit...")->SetChecked(true);

  struct Seen {
    std::string text;
    bool bold, enabled, checked;
  };
  std::vector<Seen> expected;
  for (const std::string& caption : kTrayCaptions)
    expected.push_back({caption, caption == "Show", caption != "Mid Way", caption == "Exit..."});
  std::vector<Seen> seen;
  std::vector<QRect> places;
  tray.WhileOpen([&](QMenu& menu) {
    for (QAction* a : menu.actions()) {
      seen.push_back({a->isSeparator() ? "-" : a->text().toStdString(), a->font().bold(),
                      a->isEnabled(), a->isChecked()});
      places.push_back(menu.actionGeometry(a));
    }
  });
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].text, expected[i].text);
    EXPECT_EQ(seen[i].bold, expected[i].bold);
    EXPECT_EQ(seen[i].enabled, expected[i].enabled);
    EXPECT_EQ(seen[i].checked, expected[i].checked);
    // Each one drawn, below the one before: runs of separators are not merged.
    EXPECT_FALSE(places[i].isEmpty());
    if (i > 0) {
      EXPECT_GT(places[i].top(), places[i - 1].bottom());
    }
  }
}

TEST(PopupMenuTest, TheChosenItemRunsOnceTheMenuHasClosedAndPopupReturned) {
  struct Case {
    const char* choice;  // nullptr: dismissed
    std::vector<std::string> log;
  };
  for (const Case& c : {Case{"Exit...", {"returned", "Exit..."}},
                        Case{"Show", {"returned", "Show"}}, Case{nullptr, {"returned"}}}) {
    SCOPED_TRACE(c.choice ? c.choice : "dismissed");
    TrayMenu tray;
    tray.WhileOpen([&](QMenu& menu) {
      if (c.choice) Choose(menu, c.choice);
    });
    // The click is delivered after Popup returns, so pending events are run before the log is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(tray.log, c.log);
    // Once closed, the menu holds no widget.
    EXPECT_EQ(tray.menu->MenuWidget(), nullptr);
  }
}

TEST(PopupMenuTest, WhatGoesWhileTheMenuIsOpenIsLeftAlone) {
  {
    SCOPED_TRACE("an item");
    TrayMenu tray;
    bool shown_after = true;
    tray.WhileOpen([&](QMenu& menu) {
      // Freeing the item removes its action from the open menu at once.
      tray.Item("Mid Way")->Free();
      shown_after = ActionNamed(menu, "Mid Way") != nullptr;
    });
    EXPECT_FALSE(shown_after);
  }
  {
    SCOPED_TRACE("the chosen item, before its click runs");
    TrayMenu tray;
    tray.WhileOpen([&](QMenu& menu) { Choose(menu, "Exit..."); });
    // Freed after being chosen but before its deferred click runs, the item never clicks and only
    // "returned" is logged.
    tray.Item("Exit...")->Free();
    QCoreApplication::processEvents();
    EXPECT_EQ(tray.log, std::vector<std::string>{"returned"});
  }
  {
    SCOPED_TRACE("the menu");
    TrayMenu tray;
    bool closed = false;
    tray.WhileOpen([&](QMenu& menu) {
      // Freeing the menu from inside its own loop closes the open QMenu.
      tray.menu->Free();
      closed = !menu.isVisible();
    });
    EXPECT_TRUE(closed);
  }
}

TEST(PopupMenuTest, ForgetsThePopupComponentWhenItGoes) {
  TrayMenu tray;
  auto* icon = TComponent::Create<TComponent>(&tray.owner);
  tray.menu->SetPopupComponent(icon);
  EXPECT_EQ(tray.menu->PopupComponent(), icon);
  icon->Free();
  EXPECT_EQ(tray.menu->PopupComponent(), nullptr);
}

TEST(PopupMenuTest, WithoutWidgetsPopupDoesNothing) {
  // Runs in a separate helper process in "menu" mode, which prints "done" and exits with 0; the
  // 20-second limits only bound a hang.
  Process helper({BinDir() + "/framework_test_helper", "menu"}, {});
  EXPECT_EQ(helper.ReadLine(std::chrono::seconds(20)), "done");
  EXPECT_EQ(helper.Wait(std::chrono::seconds(20)), 0);
}

}  // namespace

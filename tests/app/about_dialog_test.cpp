// The about box as a user meets it, opened in-process on the offscreen display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/KorvantisServerServiceMain.h"
#include "app/ProgramIcon.h"
#include "framework/Forms.h"
#include "framework/Gdi.h"
#include "framework/Label.h"
#include "framework/Screen.h"
#include "framework/Threads.h"
#include "host/LMDSysInfo.h"
#include "tests/support/Harness.h"
#include "tests/support/ScopedEnv.h"
#include "ui/LMDAboutDlg.h"

using namespace std::chrono_literals;

namespace {

// Fixture that opens the about box in this process against the offscreen display, with the
// registry, runtime folder and both autostart lists under one temporary folder, and a fresh dialog
// for each test.
class AboutBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application is initialised with a fake program path so the name the dialog shows is
    // derived from it, giving "Korvantisserverservice".
    app_.Initialize(argc_, argv_);
    LoadProgramIcon(app_.Icon());
    // The dialog is created with app_ as its owner argument; its window exists only while
    // ShowDialog or ShowDialogAt is running.
    dlg_ = TComponent::Create<TLMDAboutDlg>(&app_);
  }

  // Members are built in declaration order: dir_ must come before the ScopedEnv members that read
  // its path, and the environment must be set before app_ is constructed.
  TempDir dir_;
  ScopedEnv reg_{"KORVANTIS_REGISTRY", dir_.Path().c_str()};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Path().c_str()};
  ScopedEnv machine_lists_{"XDG_CONFIG_DIRS", (dir_.Path() + "/xdg").c_str()};
  ScopedEnv user_lists_{"XDG_CONFIG_HOME", (dir_.Path() + "/config").c_str()};
  ScopedEnv qpa_{"QT_QPA_PLATFORM", "offscreen"};
  std::string prog_ = "/opt/korvantis/KorvantisServerService";
  // argv_ points into prog_, so prog_ has to be declared before it and outlive it.
  char* argv_[2] = {prog_.data(), nullptr};
  int argc_ = 1;
  TApplication app_;
  TLMDAboutDlg* dlg_ = nullptr;
};

// Presses a key on the shown window (on the control with the focus).
void Press(TForm& form, int key) {
  // The key goes to the focused control only if that control is inside this form's window;
  // otherwise it goes to the form itself. sendEvent delivers it synchronously.
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != form.Widget()) target = form.Widget();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// Opens the box (relative to Control when given). Once it is up, Inspect looks at the
// shown window, then Key is pressed. Returns the window's modal result after the key;
// a key that leaves it open gives mrNone, and the window is closed regardless.
int ShowAndPress(TLMDAboutDlg& dlg, int key, const std::function<void(TForm&)>& inspect,
                 TControl* control = nullptr) {
  // Stays -1 when OnCustomize never fires, for instance when no custom form is shown.
  int result = -1;
  dlg.OnCustomize = [&](TObject* sender) {
    auto* form = dynamic_cast<TForm*>(sender);
    ASSERT_NE(form, nullptr);
    // The zero-delay timer runs once the dialog's modal loop is spinning, so the window is already
    // visible. Capturing by reference is fine because ShowDialog does not return until the window
    // closes.
    QTimer::singleShot(0, [&, form] {
      EXPECT_TRUE(form->Widget()->isVisible());
      EXPECT_EQ(dlg.Dialog(), form);
      inspect(*form);
      Press(*form, key);
      result = form->ModalResult();
      // Forces the modal loop to end so ShowDialog returns even when the key did nothing.
      if (result == mrNone) form->SetModalResult(mrCancel);
    });
  };
  EXPECT_TRUE(control ? dlg.ShowDialogAt(control) : dlg.ShowDialog());
  // After returning, the dialog keeps no form, so Dialog() is null again.
  EXPECT_EQ(dlg.Dialog(), nullptr);
  return result;
}

TControl* Control(TForm& form, const char* name) {
  auto* c = dynamic_cast<TControl*>(form.FindComponent(name));
  // A missing control is recorded as a non-fatal failure naming it, and nullptr is returned.
  EXPECT_NE(c, nullptr) << name;
  return c;
}

TRect BoundsOf(TForm& form, const char* name) {
  TControl* c = Control(form, name);
  // An empty TRect stands in when the control is missing, so the comparison fails instead of
  // crashing.
  return c ? Bounds(c->Left(), c->Top(), c->Width(), c->Height()) : TRect();
}

// Height of one line of text in a font, from the font's metrics.
int LineHeight(const TFont& font) {
  // Measures on a screen DC and puts the previous font object back before releasing the DC.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

int TextWidth(const TFont& font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Handle());
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

QRgb Rgb(TColor color) {
  const TColor c = ColorToRGB(color);
  // ColorToRGB turns system colours such as clBtnShadow into plain RGB. Red sits in the low byte
  // and blue in bits 16 to 23, so 0x00FF8000 becomes qRgb(0x00, 0x80, 0xFF).
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TEST_F(AboutBox, DefaultsShowNameIconSeparatorMachineAndOk) {
  const int line = LineHeight(TFont());
  TLMDSysInfo info(nullptr);
  // The "\r" splits the value into two lines that match the two labels in lblinfo1.
  const std::string machine = std::to_string(info.MemPhysTotal()) + " KB\r" +
                              std::to_string(info.ProcessorNumber()) + "x " + info.ProcessorType() +
                              " or compatible";

  const int result = ShowAndPress(*dlg_, Qt::Key_Return, [&](TForm& f) {
    EXPECT_EQ(f.Caption(), "Info Korvantisserverservice...");
    EXPECT_EQ(f.Width(), 440);
    const int cw = f.ClientWidth();
    // The text column starts after the 15-pixel margin, the 105-pixel icon and an 8-pixel gap, at
    // 128. It ends 6 pixels from the right, so a client width of 432 leaves 298.
    const int text_left = 15 + 105 + 8, text_width = cw - text_left - 6;
    EXPECT_EQ(BoundsOf(f, "imgIcon"), Bounds(15, 7, 105, 105));
    // Bold Arial at 22 points, smaller only as far as the name needs to fit its column.
    TFont name_font;
    name_font.SetName("Arial");
    name_font.SetStyle(fsBold);
    name_font.SetSize(22);
    // The extra pixel accounts for the sunken copy drawn one pixel to the right.
    while (TextWidth(name_font, "Korvantisserverservice") + 1 > text_width)
      name_font.SetSize(name_font.Size() - 1);
    EXPECT_EQ(Control(f, "lblAppName")->Font().Size(), name_font.Size());
    const int name_height = LineHeight(name_font) + 1;  // the sunken copy is one lower
    EXPECT_EQ(BoundsOf(f, "lblAppName"), Bounds(text_left, 24, text_width, name_height));
    EXPECT_EQ(Control(f, "lblAppName")->Caption(), "Korvantisserverservice");
    // Below the icon: the empty description's 24 pixels and the empty links' 6 + 6.
    const int bevel_top = 7 + 105 + 24 + 6 + 6;
    EXPECT_EQ(BoundsOf(f, "bvlLine"), Bounds(text_left, bevel_top, text_width, 2));
    const int info_top = bevel_top + 2 + 7;
    EXPECT_EQ(BoundsOf(f, "lblinfo1"), Bounds(text_left, info_top, 150, 2 * line));
    EXPECT_EQ(BoundsOf(f, "lblinfo2"), Bounds(text_left + 150, info_top, 150, 2 * line));
    EXPECT_EQ(Control(f, "lblinfo1")->Caption(), "Available Memory:\rPlatform, CPU:");
    EXPECT_EQ(Control(f, "lblinfo2")->Caption(), machine);
    const int ok_top = info_top + 2 * line + 24;
    // OK is right-aligned with a 6-pixel margin, and the window's client height ends 6 pixels
    // below it.
    EXPECT_EQ(BoundsOf(f, "btnOK"), Bounds(cw - 75 - 6, ok_top, 75, 25));
    EXPECT_EQ(f.ClientHeight(), ok_top + 25 + 6);
    for (const char* hidden : {"lblJump", "lblEMail", "btnCustom"})
      EXPECT_FALSE(Control(f, hidden)->Visible()) << hidden;
    for (const char* empty : {"lblVersion", "lblDescription", "lblCopyright"})
      EXPECT_EQ(Control(f, empty)->Caption(), "") << empty;

    // On screen: the grey drop shadow right of the icon's black frame; the separator
    // is a shadow row over a highlight row.
    const QImage shot = f.Widget()->grab().toImage();
    // Column 117 lies in the shadow strip just inside the icon's right edge; column 15 is its
    // black frame.
    EXPECT_EQ(shot.pixel(15 + 102, 7 + 50), qRgb(128, 128, 128));
    EXPECT_EQ(shot.pixel(15, 7 + 50), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(text_left + 10, bevel_top), Rgb(clBtnShadow));
    EXPECT_EQ(shot.pixel(text_left + 10, bevel_top + 1), Rgb(clBtnHighlight));
  });
  // Return closes the box with mrOk.
  EXPECT_EQ(result, mrOk);
}

TEST_F(AboutBox, EmptyDescriptionAndLinksLeaveTheirGaps) {
  // Each link on its own, both together, and a description alone cover every gap rule.
  struct Case {
    std::string description, jump, email;
  } cases[] = {
      {"", "", ""},
      {"Answers the point-of-sale stations.", "", ""},
      {"", "www.korvantis.example", ""},
      {"", "", "support@korvantis.example"},
      {"", "www.korvantis.example", "support@korvantis.example"},
  };
  dlg_->SetVersion("Version 1.0");
  dlg_->SetCopyright("Copyright Korvantis");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description + "|" + c.jump + "|" + c.email);
    dlg_->SetDescription(c.description);
    dlg_->SetJump(c.jump);
    dlg_->SetEMail(c.email);
    ShowAndPress(*dlg_, Qt::Key_Escape, [&](TForm& f) {
      const TRect version = BoundsOf(f, "lblVersion");
      EXPECT_EQ(version.Top, 7 + 105);  // the icon's bottom
      // From the icon's bottom at 112, y follows each label down and must land on the bevel.
      int y = version.Bottom + 4;
      if (c.description.empty()) {
        y += 24;
      } else {
        EXPECT_EQ(BoundsOf(f, "lblDescription").Top, y);
        y = BoundsOf(f, "lblDescription").Bottom + 24;
      }
      EXPECT_EQ(BoundsOf(f, "lblCopyright").Top, y);
      y = BoundsOf(f, "lblCopyright").Bottom + 1;
      const int after_jump = c.email.empty() ? 6 : 3;
      EXPECT_EQ(Control(f, "lblJump")->Visible(), !c.jump.empty());
      if (c.jump.empty()) {
        y += after_jump;
      } else {
        EXPECT_EQ(BoundsOf(f, "lblJump").Top, y);
        y = BoundsOf(f, "lblJump").Bottom + after_jump;
      }
      EXPECT_EQ(Control(f, "lblEMail")->Visible(), !c.email.empty());
      if (c.email.empty()) {
        y += 6;
      } else {
        EXPECT_EQ(BoundsOf(f, "lblEMail").Top, y);
        y = BoundsOf(f, "lblEMail").Bottom + 6;
      }
      EXPECT_EQ(BoundsOf(f, "bvlLine").Top, y);
    });
  }
}

TEST_F(AboutBox, PlacedInItsAreaAndPulledBackOntoTheDesktop) {
  const int dw = Screen().DesktopWidth(), dh = Screen().DesktopHeight();
  // The dialog is 440 wide, so the desktop must be wider for the centring cases to hold.
  ASSERT_GT(dw, 440);
  // A plain form serves as the area the box is placed relative to.
  TForm* area = TComponent::Create<TForm>(&app_);
  struct Case {
    TLMDDlgPosition position;
    TRect area;
    std::function<TPoint(int w, int h)> expected;
  } cases[] = {
      {bpCenter, Bounds(0, 0, dw, dh),
       [&](int w, int h) { return Point((dw - w) / 2, (dh - h) / 2); }},
      {bpBottomCenter, Bounds(20, 10, 600, 500),
       [&](int w, int h) { return Point(20 + (600 - w) / 2, std::min(510, dh) - h); }},
      // Past the right and bottom edges: pulled up and left to fit.
      {bpBottomRight, Bounds(dw - 100, dh - 100, 300, 200),
       [&](int w, int h) { return Point(dw - w, dh - h); }},
      // Never at a negative position.
      {bpTopLeft, Bounds(-300, -200, 100, 100), [](int, int) { return Point(0, 0); }},
      {bpTopRight, Bounds(0, 0, 100, 100), [](int, int) { return Point(0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    dlg_->SetPosition(c.position);
    // With bpBottomCenter the bottom goes to the area's bottom, 10 + 500 = 510, limited to the
    // desktop height.
    area->SetBounds(c.area.Left, c.area.Top, c.area.Width(), c.area.Height());
    ShowAndPress(
        *dlg_, Qt::Key_Escape,
        [&](TForm& f) {
          // For bpTopRight a 100-wide area would put the box at a negative x, so it is clamped to
          // 0.
          EXPECT_EQ(Point(f.Left(), f.Top()), c.expected(f.Width(), f.Height()));
          // The Qt widget must really be at the position the form reports.
          EXPECT_EQ(f.Widget()->pos(), QPoint(f.Left(), f.Top()));
        },
        area);
  }
  // Without a control: centred on the screen.
  dlg_->SetPosition(bpCenter);
  ShowAndPress(*dlg_, Qt::Key_Escape, [&](TForm& f) {
    // Without a control, Screen's width and height are used rather than the desktop's.
    EXPECT_EQ(Point(f.Left(), f.Top()),
              Point((Screen().Width() - f.Width()) / 2, (Screen().Height() - f.Height()) / 2));
  });
}

TEST_F(AboutBox, EscAndEnterCloseWithOk) {
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    // Escape, Return and keypad Enter all close the box with mrOk.
    EXPECT_EQ(ShowAndPress(*dlg_, key, [](TForm&) {}), mrOk) << key;
  }
  // The extra button: beside OK, running its handler, leaving the window open.
  dlg_->SetCustomButton("Licence");
  int custom_clicks = 0;
  dlg_->OnCustomClick = [&](TObject*) { ++custom_clicks; };
  EXPECT_EQ(ShowAndPress(*dlg_, Qt::Key_Escape,
                         [&](TForm& f) {
                           TControl* extra = Control(f, "btnCustom");
                           ASSERT_TRUE(extra->Visible());
                           EXPECT_EQ(extra->Caption(), "Licence");
                           // The extra button sits 6 pixels to the left of OK.
                           EXPECT_EQ(extra->Left() + extra->Width() + 6,
                                     Control(f, "btnOK")->Left());
                           extra->Click();
                           // Clicking it runs OnCustomClick but sets no modal result; the Escape
                           // afterwards closes the box with mrOk.
                           EXPECT_EQ(f.ModalResult(), mrNone);
                         }),
            mrOk);
  EXPECT_EQ(custom_clicks, 1);
}

TEST_F(AboutBox, ALinkWithoutAnOpenerStopsBeingALink) {
  // The offscreen display has no desktop opener: the click fails.
  dlg_->SetJump("www.korvantis.example");
  ShowAndPress(*dlg_, Qt::Key_Escape, [&](TForm& f) {
    TControl* link = Control(f, "lblJump");
    ASSERT_TRUE(link->Enabled());
    EXPECT_EQ(link->Cursor(), crHandPoint);
    QWidget* w = link->Widget();
    const QPointF at(w->width() / 2, w->height() / 2);
    // A press and release at the label's centre, sent directly, make up one click.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    // After the open fails, the label is disabled and loses its hand cursor.
    EXPECT_FALSE(link->Enabled());
    EXPECT_EQ(link->Cursor(), crDefault);
  });
}

TEST_F(AboutBox, StandardStyleShowsTheSystemBox) {
  // In bsStandard the box is a QMessageBox, not a TForm, so OnCustomize is not used and the box is
  // found as the active modal widget.
  dlg_->SetStyle(bsStandard);
  dlg_->SetCaptionTitle("Korvantis");
  dlg_->SetCopyright("Copyright Korvantis");
  std::string title, text;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle().toStdString();
    text = box->text().toStdString();
    box->accept();
  });
  EXPECT_TRUE(dlg_->ShowDialog());
  EXPECT_EQ(title, "About Korvantis");
  EXPECT_EQ(text, "Korvantisserverservice\nCopyright Korvantis");
}

// The main window's About button opens the box; stations are answered while it is up.
TEST_F(AboutBox, RequestsAreAnsweredWhileTheBoxIsOpen) {
  auto* form = app_.CreateForm<TKorvantisServerServiceMainForm>();
  ASSERT_TRUE(form->IdUDPServer1->Active());
  ASSERT_NE(form->LMDAboutDlg1, nullptr);
  std::optional<UdpPeer::Datagram> reply;
  bool open_when_answered = false;
  std::thread station;
  // Scheduled before the click so it runs inside the about box's modal loop.
  QTimer::singleShot(0, [&] {
    station = std::thread([&] {
      UdpPeer peer(17008);
      peer.SendTo("KORVANTIS_POS_SERVER", 17007);
      reply = peer.Receive(10s);
      // Runs on the main thread while the box should still be up, then closes it with Escape so
      // Click returns.
      Synchronize([&] {
        TForm* box = form->LMDAboutDlg1->Dialog();
        open_when_answered = box != nullptr;
        if (box) Press(*box, Qt::Key_Escape);
      });
    });
  });
  form->AboutButton->Click();
  // Joined only after Click returns, which needs Escape from the thread, so the thread always ends
  // first.
  station.join();
  EXPECT_TRUE(open_when_answered);
  ASSERT_TRUE(reply.has_value());
  // The reply is padded to 500 bytes.
  EXPECT_EQ(reply->data.size(), 500u);
  EXPECT_EQ(reply->data.rfind("KORVANTIS_POS_SERVER_FOUND_127.0.0.1*", 0), 0u);
  // Memo1 logs the one request.
  EXPECT_EQ(form->Memo1->Lines().Count(), 1);
}

}  // namespace

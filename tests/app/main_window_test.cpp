#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/KorvantisServerServiceMain.h"
#include "tests/support/Harness.h"
#include "tests/support/ScopedEnv.h"

namespace {

// An empty registry of its own and the offscreen display, for an in-process window.
class MainWindow : public ::testing::Test {
 protected:
  TempDir registry_;
  ScopedEnv reg_{"KORVANTIS_REGISTRY", registry_.Path().c_str()};
  // The lock files of the one-copy guard and the autostart lists, of the test's own.
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", registry_.Path().c_str()};
  ScopedEnv machine_lists_{"XDG_CONFIG_DIRS", (registry_.Path() + "/xdg").c_str()};
  ScopedEnv user_lists_{"XDG_CONFIG_HOME", (registry_.Path() + "/config").c_str()};
  ScopedEnv qpa_{"QT_QPA_PLATFORM", "offscreen"};
  std::string prog_ = "/opt/korvantis/KorvantisServerService";
  char* argv_[2] = {prog_.data(), nullptr};
  int argc_ = 1;
};

// The window as a user meets it, opened in-process on the offscreen display.
TEST_F(MainWindow, OpensWithItsControlsWhereTheyWereDesigned) {
  TApplication app;
  app.Initialize(argc_, argv_);
  std::vector<std::string> boxes;
  app.OnMessageBox = [&](const std::string& text, const std::string& caption, unsigned flags) {
    boxes.push_back(caption + "|" + text + "|" + std::to_string(flags));
    return IDOK;
  };
  auto* form = app.CreateForm<TKorvantisServerServiceMainForm>();
  ASSERT_EQ(app.MainForm(), form);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  QWidget* window = form->Widget();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "Korvantis POS Server Service");
  EXPECT_EQ(window->width(), 518);
  EXPECT_EQ(window->height(), 446);
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(234, 234, 234));

  // On screen the buttons read, from left to right: Help, About, Minimize, Exit.
  std::vector<TLMDSpeedButton*> buttons = {form->ExitButton, form->AboutButton, form->HelpButton,
                                           form->LMDSpeedButton1};
  std::sort(buttons.begin(), buttons.end(), [](TLMDSpeedButton* a, TLMDSpeedButton* b) {
    return a->Widget()->x() < b->Widget()->x();
  });
  std::vector<std::string> captions;
  for (auto* b : buttons) captions.push_back(b->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Help", "About", "Minimize", "Exit"}));
  // Glyph cells: Help two of 16 x 16, About one of 18 x 18, Minimize none, Exit two of 18 x 18.
  std::vector<std::string> glyphs;
  for (auto* b : buttons)
    glyphs.push_back(std::to_string(b->Glyph().Width()) + "x" +
                     std::to_string(b->Glyph().Height()) + "/" + std::to_string(b->NumGlyphs()));
  EXPECT_EQ(glyphs, (std::vector<std::string>{"32x16/2", "18x18/1", "0x0/2", "36x18/2"}));
  EXPECT_EQ(form->ExitButton->Widget()->geometry(), QRect(426, 406, 68, 28));
  EXPECT_EQ(form->HelpButton->Widget()->geometry(), QRect(196, 405, 69, 29));
  EXPECT_EQ(form->Memo1->Widget()->geometry(), QRect(24, 56, 457, 213));
  EXPECT_EQ(form->Edit1->Widget()->geometry(), QRect(32, 316, 441, 21));
  for (auto* b : buttons) EXPECT_EQ(b->Widget()->focusPolicy(), Qt::NoFocus);

  // Without the setting the default data path is shown; the server listens.
  auto* edit = qobject_cast<QLineEdit*>(form->Edit1->Widget());
  EXPECT_EQ(edit->text().toStdString(), "C:\\Program Files\\Korvantis\\Data\\New Company");
  EXPECT_TRUE(form->IdUDPServer1->Active());
  EXPECT_TRUE(form->Timer1->Enabled());
  EXPECT_EQ(form->Timer1->Interval(), 10000u);

  // Buttons keep their distance to the right edge; the log list and field stay.
  window->resize(618, 446);
  EXPECT_EQ(form->ExitButton->Widget()->geometry(), QRect(526, 406, 68, 28));
  EXPECT_EQ(form->Memo1->Widget()->geometry(), QRect(24, 56, 457, 213));

  form->HelpButton->Click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Korvantisserverservice|Support: +7 495 010-17-07\r\nSales: +7 495 010-17-08\r\n"
            "Email: support@korvantis.example\r\nWebsite: https://www.korvantis.example|0");

  // The timer's work: minimise once, then never again.
  form->Timer1Timer(form->Timer1);
  EXPECT_TRUE(app.IsMinimized());
  EXPECT_FALSE(form->Timer1->Enabled());

  form->ExitButton->Click();
  EXPECT_TRUE(app.Terminated());
}

// Clicks as the user makes them: a press and a release inside runs the handler once; a
// release outside runs nothing.
TEST_F(MainWindow, EachButtonRunsItsHandlerOncePerClick) {
  TApplication app;
  app.Initialize(argc_, argv_);
  auto* form = app.CreateForm<TKorvantisServerServiceMainForm>();
  for (TLMDSpeedButton* b :
       {form->HelpButton, form->AboutButton, form->LMDSpeedButton1, form->ExitButton}) {
    int runs = 0;
    b->OnClick = [&runs, b](TObject* sender) { runs += sender == b; };
    QWidget* w = b->Widget();
    auto send = [w](QEvent::Type type, int x, Qt::MouseButtons held) {
      QPointF at(x, 10);
      QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QCoreApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, 20, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 20, Qt::NoButton);
    EXPECT_EQ(runs, 1) << b->Name();
    send(QEvent::MouseButtonPress, 20, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, w->width(), Qt::NoButton);
    EXPECT_EQ(runs, 1) << b->Name() << ": released outside";
  }
}

// Requests keep arriving while the window is taken apart: the listener hands them over
// while the server, destroyed last, waits for it; none may touch the gone controls.
TEST_F(MainWindow, ClosingWhileRequestsArriveTouchesNoDestroyedControl) {
  std::atomic<bool> flooding{true};
  std::thread flood;
  {
    TApplication app;
    app.Initialize(argc_, argv_);
    auto* form = app.CreateForm<TKorvantisServerServiceMainForm>();
    ASSERT_TRUE(form->IdUDPServer1->Active());
    UdpPeer station(17008);
    flood = std::thread([&] {
      UdpPeer requester(0);
      while (flooding) requester.SendTo("KORVANTIS_POS_SERVER", 17007);
    });
    while (form->Memo1->Lines().Count() < 3) app.ProcessMessages();
  }  // the application destroys the window here, mid-flood
  flooding = false;
  flood.join();
  EXPECT_FALSE(UdpPortBound(17007));
}

}  // namespace

// The program as a desktop user meets it: one copy at a time, the tray, closing it
// with a window, and the README's command that starts it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/KorvantisServerServiceMain.h"
#include "framework/Menus.h"
#include "framework/ShellApi.h"
#include "tests/support/Harness.h"
#include "tests/support/RecordingNotificationArea.h"
#include "tests/support/ScopedEnv.h"

using namespace std::chrono_literals;

namespace {

const std::string kMarker = "KORVANTIS_POS_SERVER";

// Folders of the test's own for the registry, the lock files and the autostart lists.
struct Sandbox {
  TempDir dir;
  std::map<std::string, std::string> Env() const {
    return {{"KORVANTIS_REGISTRY", dir.Path()},
            {"XDG_RUNTIME_DIR", dir.Path()},
            {"XDG_CONFIG_DIRS", dir.Path() + "/xdg"},
            {"XDG_CONFIG_HOME", dir.Path() + "/config"},
            {"KORVANTIS_HOSTNAME", "backoffice"}};
  }
};

std::unique_ptr<Process> StartHeadless(const Sandbox& box) {
  return std::make_unique<Process>(
      std::vector<std::string>{BinDir() + "/KorvantisServerService", "--headless"}, box.Env());
}

TEST(OneCopy, OfTwoCopiesStartedTogetherExactlyOneRuns) {
  Sandbox box;
  auto first = StartHeadless(box);
  auto second = StartHeadless(box);
  ASSERT_TRUE(WaitForUdpPort(17007, 10s));
  // The copy that finds the other ends on its own, saying why.
  int ended = -1;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       ended < 0 && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(20ms)) {
    if (!first->Running()) ended = 0;
    if (!second->Running()) ended = 1;
  }
  ASSERT_GE(ended, 0) << "both copies still run";
  Process& gone = ended == 0 ? *first : *second;
  Process& running = ended == 0 ? *second : *first;
  EXPECT_EQ(gone.Wait(1s), 0);
  std::string why = gone.ReadError(1s);
  EXPECT_NE(why.find("another copy is running already"), std::string::npos) << why;
  EXPECT_EQ(why.find("Could not bind"), std::string::npos) << "it opens no port: " << why;

  UdpPeer station(17008);
  station.SendTo(kMarker, 17007);
  EXPECT_TRUE(station.Receive(5s)) << "the first copy answers on";
  EXPECT_TRUE(running.Running());
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Wait(5s), 0);
}

TEST(OneCopy, ACopyStartedAfterAKilledCopyRuns) {
  Sandbox box;
  auto first = StartHeadless(box);
  ASSERT_TRUE(WaitForUdpPort(17007, 10s));
  first->Signal(SIGKILL);
  first->Wait(5s);
  auto second = StartHeadless(box);
  ASSERT_TRUE(WaitForUdpPort(17007, 10s));
  UdpPeer station(17008);
  station.SendTo(kMarker, 17007);
  EXPECT_TRUE(station.Receive(5s));
  second->Signal(SIGTERM);
  EXPECT_EQ(second->Wait(5s), 0);
}

// The README's first command starts a program that a station finds.
TEST(RunScript, StartsTheProgramAStationFinds) {
  Sandbox box;
  auto env = box.Env();
  env["KORVANTIS_BUILD_DIR"] = std::filesystem::path(BinDir()).parent_path().string();
  Process run({"/bin/bash", std::string(KORVANTIS_SOURCE_DIR) + "/scripts/run.sh", "--headless"},
              env);
  ASSERT_TRUE(WaitForUdpPort(17007, 120s)) << run.ReadError(100ms);
  Process discover({BinDir() + "/korvantis-discover", "127.0.0.1"}, env);
  auto line = discover.ReadLine(10s);
  EXPECT_EQ(discover.Wait(10s), 0);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("BACKOFFICE"), std::string::npos) << *line;
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(5s), 0);
}

// The window, in-process on the offscreen display, with a notification area that
// takes every icon and counts the balloons.
class WithWindow : public ::testing::Test {
 protected:
  WithWindow() {
    app_.Initialize(argc_, argv_);
    app_.OnMessageBox = [this](const std::string& text, const std::string&, unsigned) {
      boxes_.push_back(text);
      return IDOK;
    };
    form_ = app_.CreateForm<TKorvantisServerServiceMainForm>();
  }
  int Balloons() const {
    return static_cast<int>(std::count_if(tray_area_->calls.begin(), tray_area_->calls.end(),
                                          [](auto& c) { return c.data.uFlags == NIF_INFO; }));
  }

  // Runs the message loop with Action scheduled in it; the time the loop took to end
  // after the action, or nothing when it had not ended after five seconds.
  std::optional<std::chrono::milliseconds> RunUntilEnd(std::function<void()> Action) {
    std::chrono::steady_clock::time_point acted;
    bool gave_up = false;
    QTimer::singleShot(50, [&] {
      acted = std::chrono::steady_clock::now();
      Action();
    });
    QTimer::singleShot(5050, [&] {
      gave_up = true;
      QCoreApplication::exit(0);
    });
    app_.Run();
    if (gave_up) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 acted);
  }

  Sandbox box_;
  ScopedEnv reg_{"KORVANTIS_REGISTRY", box_.dir.Path().c_str()};
  ScopedEnv run_{"XDG_RUNTIME_DIR", box_.dir.Path().c_str()};
  ScopedEnv dirs_{"XDG_CONFIG_DIRS", (box_.dir.Path() + "/xdg").c_str()};
  ScopedEnv home_{"XDG_CONFIG_HOME", (box_.dir.Path() + "/config").c_str()};
  ScopedEnv qpa_{"QT_QPA_PLATFORM", "offscreen"};
  std::string prog_ = "/opt/korvantis/KorvantisServerService";
  char* argv_[2] = {prog_.data(), nullptr};
  int argc_ = 1;
  TScopedNotificationArea tray_area_;
  std::vector<std::string> boxes_;
  TApplication app_;
  TKorvantisServerServiceMainForm* form_ = nullptr;
};

// Each way of closing ends the loop within a second (one per process: a loop ends once).
class Closing : public WithWindow, public ::testing::WithParamInterface<std::string> {};

TEST_P(Closing, EndsTheLoopWithinASecondAndFreesThePort) {
  const std::map<std::string, std::function<void()>> ways = {
      {"ExitButton", [this] { form_->ExitButton->Click(); }},
      {"CloseBox", [this] { form_->Widget()->close(); }},
      {"MenuExit",
       [this] {
         // The icon's menu, chosen from as the user does: "Exit..." is last, Up from none.
         form_->LMDPopupMenu1->OnPopup = [](TObject*) {
           QTimer::singleShot(0, [] {
             for (int key : {Qt::Key_Up, Qt::Key_Return})
               if (QWidget* menu = QApplication::activePopupWidget()) {
                 QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                 QCoreApplication::sendEvent(menu, &press);
               }
           });
         };
         SendMessageA(form_->abfTrayIcon1->WindowHandle(), WM_TRAYICONCALLBACK, 0, WM_RBUTTONUP);
       }},
      {"Sigterm", [] { kill(getpid(), SIGTERM); }},
      {"Sigint", [] { kill(getpid(), SIGINT); }},
  };
  auto took = RunUntilEnd(ways.at(GetParam()));
  ASSERT_TRUE(took) << "the loop did not end";
  EXPECT_LT(*took, 1000ms);
  form_->Free();
  EXPECT_FALSE(UdpPortBound(17007));
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing,
                         ::testing::Values("ExitButton", "CloseBox", "MenuExit", "Sigterm",
                                           "Sigint"));

TEST_F(WithWindow, AHandlerThatFailsIsReportedAndTheLoopGoesOn) {
  form_->HelpButton->OnClick = [](TObject*) { throw Exception("The printer is out of paper"); };
  bool still_running = false;
  auto took = RunUntilEnd([&] {
    // The click as the user makes it, through the loop.
    QTimer::singleShot(0, [w = form_->HelpButton->Widget()] {
      for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
      }
    });
    QTimer::singleShot(200, [&] {
      still_running = true;
      form_->ExitButton->Click();
    });
  });
  ASSERT_TRUE(took);
  EXPECT_TRUE(still_running);
  EXPECT_EQ(boxes_, std::vector<std::string>{"The printer is out of paper."});
}

TEST_F(WithWindow, TheMinimizeButtonBeforeTheTimerGivesOneBalloon) {
  form_->LMDSpeedButton1->Click();
  EXPECT_FALSE(form_->Visible()) << "hidden into the tray";
  form_->Timer1Timer(form_->Timer1);
  EXPECT_EQ(Balloons(), 1);
  EXPECT_FALSE(form_->Timer1->Enabled());
  // Brought back by a double click on the icon, the window minimises again with a
  // balloon of its own.
  SendMessageA(form_->abfTrayIcon1->WindowHandle(), WM_TRAYICONCALLBACK, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(form_->Visible());
  form_->LMDSpeedButton1->Click();
  EXPECT_EQ(Balloons(), 2);
}

}  // namespace

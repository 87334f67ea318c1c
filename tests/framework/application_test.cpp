/*
 * Tests the framework's application object and several components against the one shared offscreen
 * application from TestApp(). They cover the title taken from a file name, the text and caption of
 * error boxes, how a failing creation handler is reported, minimise and restore events, timer
 * ticks and the memo's line limit. Error boxes are recorded by a MessageBoxCapture, which swaps in
 * a handler for the application's OnMessageBox while it lives. Each test creates its forms owned
 * by the application and frees them at its end. Tests that rely on Qt's event loop run
 * processEvents until a deadline passes, so a missing event fails the check instead of hanging.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QWidget>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/AppEvnts.h"
#include "framework/ExtCtrls.h"
#include "framework/Forms.h"
#include "framework/StdCtrls.h"
#include "framework/SysUtils.h"
#include "framework/Threads.h"
#include "tests/support/TestApp.h"

namespace {

// The capture installs its recorder when constructed and clears the handler when destroyed, so a
// later test does not write into a gone vector.
struct MessageBoxCapture {
  struct Shown {
    std::string text, caption;
    unsigned flags;
  };
  std::vector<Shown> shown;
  MessageBoxCapture() {
    TestApp().OnMessageBox = [this](const std::string& t, const std::string& c, unsigned f) {
      shown.push_back({t, c, f});
      return IDOK;
    };
  }
  ~MessageBoxCapture() { TestApp().OnMessageBox = nullptr; }
};

// Only the part after the last slash or backslash counts. The title is cut at its first dot, its
// first character is kept as it is and the rest is lowercased, so "dir.d/Prog" gives "Prog" and
// "my.server.exe" gives "my".
TEST(ApplicationTitle, IsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {
      {"C:\\Program Files\\Korvantis\\KorvantisServerService.exe", "Korvantisserverservice"},
      {"/opt/korvantis/bin/KorvantisServerService", "Korvantisserverservice"},
      {"my.server.exe", "my"},
      {"ABC", "Abc"},
      {"x", "x"},
      {"dir.d/Prog", "Prog"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TApplication::TitleFromFileName(c.path), c.title) << c.path;
}

// A full stop is added only when the last byte sorts after '.', so '?', '/', digits, letters and
// bytes above 0x7F get one. ' ', '-', ')' and '!' sort before it, and an empty message stays
// empty.
TEST(FailureReport, AppendsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  struct Case {
    std::string message, shown;
  } cases[] = {
      {"Could not bind socket. Address and port are already in use.",
       "Could not bind socket. Address and port are already in use."},
      {"Set Size Exceeded", "Set Size Exceeded."},
      {"Error 10048", "Error 10048."},
      {"Invalid Port Range (6000 - 5000)", "Invalid Port Range (6000 - 5000)"},
      {"Really?", "Really?."},
      {"Done!", "Done!"},
      {"trailing blank ", "trailing blank "},
      {"dash-", "dash-"},
      {"slash/", "slash/."},
      {"\xC4\xE0\xED\xED\xFB\xE5", "\xC4\xE0\xED\xED\xFB\xE5."},
      {"", ""},
  };
  MessageBoxCapture capture;
  TestApp().SetTitle("Korvantisserverservice");
  for (const auto& c : cases) TestApp().ShowException(c.message);
  ASSERT_EQ(capture.shown.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(capture.shown[i].text, cases[i].shown);
    EXPECT_EQ(capture.shown[i].caption, "Korvantisserverservice");
    EXPECT_EQ(capture.shown[i].flags, MB_OK | MB_ICONERROR);
  }
}

// A form whose creation handler fails after its first step.
class FailingForm : public TForm {
 public:
  // The throw leaves the second SetText unreachable, and the test checks that the edit keeps
  // "sample".
  explicit FailingForm(TComponent* owner) : TForm(owner) {
    edit = TComponent::Create<TEdit>(this);
    edit->SetParent(this);
    edit->SetText("sample");
    OnCreate = [this](TObject*) {
      throw Exception("Invalid data type for 'Data Path'");
      edit->SetText("not reached");
    };
    SetVisible(true);
  }
  TEdit* edit;
};

TEST(FailureReport, AFailureInTheCreationHandlerIsReportedAndTheFormStillOpens) {
  MessageBoxCapture capture;
  auto* form = TComponent::Create<FailingForm>(&TestApp());
  // AfterConstruction runs OnCreate; the exception is reported in one error box instead of
  // escaping, and the form is still shown afterwards.
  form->AfterConstruction();
  ASSERT_EQ(capture.shown.size(), 1u);
  // A quote sorts before ".": the text stays as it is.
  EXPECT_EQ(capture.shown[0].text, "Invalid data type for 'Data Path'");
  EXPECT_EQ(form->edit->Text(), "sample");
  EXPECT_TRUE(form->Visible());
  ASSERT_NE(form->Widget(), nullptr);
  EXPECT_TRUE(form->Widget()->isVisible());
  form->Free();
}

// A second Minimize or Restore in a row raises no event, because the state already matches.
TEST(Minimize, RaisesTheEventOnlyWhenNotMinimisedYet) {
  auto* form = TComponent::Create<TForm>(&TestApp());
  auto* events = TComponent::Create<TApplicationEvents>(form);
  form->AfterConstruction();
  int minimized = 0, restored = 0;
  events->OnMinimize = [&](TObject*) { ++minimized; };
  events->OnRestore = [&](TObject*) { ++restored; };
  TestApp().Minimize();
  TestApp().Minimize();
  EXPECT_EQ(minimized, 1);
  EXPECT_TRUE(TestApp().IsMinimized());
  TestApp().Restore();
  TestApp().Restore();
  EXPECT_EQ(restored, 1);
  TestApp().Minimize();
  EXPECT_EQ(minimized, 2);
  TestApp().Restore();
  // The TApplicationEvents is owned by the form, so freeing the form also removes its handlers
  // from the application.
  form->Free();
  // Gone with its form: a later minimise reaches no handler.
  TestApp().Minimize();
  TestApp().Restore();
  EXPECT_EQ(minimized, 2);
}

TEST(Timer, FiresOnTheMainThreadWhileEnabled) {
  auto* form = TComponent::Create<TForm>(&TestApp());
  form->AfterConstruction();
  auto* timer = TComponent::Create<TTimer>(form);
  timer->SetInterval(20);
  std::vector<bool> on_main;
  // Disabling the timer inside its own handler after the second tick is what the 100 ms quiet loop
  // below checks for.
  timer->SetOnTimer([&](TObject* sender) {
    on_main.push_back(IsMainThread());
    if (on_main.size() == 2) static_cast<TTimer*>(sender)->SetEnabled(false);
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Each wait returns after at most 50 ms, so the 5 s deadline is checked often, and with a 20 ms
  // interval two ticks come long before it.
  while (on_main.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  // Disabled after the second tick: no third one comes.
  auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < quiet) QCoreApplication::processEvents();
  EXPECT_EQ(on_main, (std::vector<bool>{true, true}));
  form->Free();
}

TEST(Memo, KeepsTheNewestLinesUpToItsLimit) {
  auto* form = TComponent::Create<TForm>(&TestApp());
  auto* memo = TComponent::Create<TMemo>(form);
  memo->SetParent(form);
  form->AfterConstruction();
  memo->SetMaxLines(3);
  for (int i = 1; i <= 5; ++i) memo->Lines().Add("line " + std::to_string(i));
  ASSERT_EQ(memo->Lines().Count(), 3);
  EXPECT_EQ(memo->Lines()[0], "line 3");
  EXPECT_EQ(memo->Lines()[2], "line 5");
  // The length 6 keeps the embedded NUL. Control bytes become \x with two uppercase hex digits, so
  // CR, LF and NUL give \x0D, \x0A and \x00.
  EXPECT_EQ(TMemo::DisplayText(std::string("a\r\nb\0c", 6)), "a\\x0D\\x0Ab\\x00c");
  // The screen gets the lines together, once the repaint is due.
  auto* widget = qobject_cast<QPlainTextEdit*>(memo->Widget());
  ASSERT_NE(widget, nullptr);
  // Lines added to the memo reach the widget only when the event loop runs the deferred repaint,
  // so right after the adds it is still empty.
  EXPECT_EQ(widget->toPlainText().toStdString(), "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (widget->toPlainText().isEmpty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(widget->toPlainText().toStdString(), "line 3\nline 4\nline 5");
  // A later batch pushes the oldest lines out of the widget too.
  memo->Lines().Add("line 6");
  memo->Lines().Add("line 7");
  const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (widget->toPlainText().endsWith("line 5") && std::chrono::steady_clock::now() < later)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(widget->toPlainText().toStdString(), "line 5\nline 6\nline 7");
  form->Free();
}

}  // namespace

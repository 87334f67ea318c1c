/*
 * Tests a guard that keeps a program to one running copy by means of a named mutex. The mutex name
 * starts with Stem(). The fixture points XDG_RUNTIME_DIR at a temporary folder before it creates
 * the guard. The tests cover how the stem is built, finding a mutex held by a forked child, and
 * the text and caption of the message shown when another copy runs.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "framework/SysUtils.h"
#include "platform/Kernel32.h"
#include "platform/Synch.h"
#include "shell/abfOneInstance.h"
#include "tests/support/Harness.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestApp.h"

namespace {

class OneInstance : public ::testing::Test {
 protected:
  TempDir runtime_;
  ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.Path().c_str()};
  std::unique_ptr<TabfOneInstance> guard_ = std::make_unique<TabfOneInstance>(&TestApp());
};

// The stem is the identifier, or the title when the identifier is empty, with backslashes turned
// into slashes, followed by ".OneInstance.".
TEST_F(OneInstance, NamesItsMutexesAfterTheTitleOrTheProgramPath) {
  std::string title = TestApp().Title();
  struct Case {
    bool exe_name;
    const char* identifier;
    std::string stem;
  } cases[] = {
      {false, "", title + ".OneInstance."},
      {false, "\\Shop\\1", title + "/Shop/1.OneInstance."},
  };
  for (const Case& c : cases) {
    guard_->SetExeNameAsIdentifier(c.exe_name);
    guard_->SetIdentifier(c.identifier);
    EXPECT_EQ(guard_->Stem(), c.stem);
  }
  char path[4096];
  // n is the length written; the path is built from it and not from a terminator.
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  guard_->SetExeNameAsIdentifier(true);
  guard_->SetIdentifier("");
  std::string upper = UpperCase(std::string(path, n));
  // With the program path as identifier, the stem is that path in upper case.
  EXPECT_EQ(guard_->Stem(), upper + ".OneInstance.");
}

// Another process holds the instance mutex: this copy finds it, and a handler that
// lets it run restores the show-main-form flag.
TEST_F(OneInstance, FindsACopyInAnotherProcess) {
  // The instance mutex is the stem plus "Default", the name the child creates.
  std::string name = guard_->Stem() + "Default";
  int ready[2];
  // The parent blocks on the pipe until the child's CreateMutexA has returned, so the check cannot
  // run before the mutex exists.
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    char c = h ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    // The child holds the mutex until it is killed.
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');

  bool asked = false;
  guard_->SetShowMessage(true);
  guard_->SetActivatePrevInstance(false);
  // terminate set to false lets this copy go on; the flag checked inside must read false while the
  // handler runs.
  guard_->OnShowMessage = [&](TObject*, bool& terminate) {
    asked = true;
    EXPECT_FALSE(TestApp().ShowMainForm()) << "cleared while it decides";
    terminate = false;
  };
  // true means another copy was found; ShowMainForm is true again after the handler.
  EXPECT_TRUE(guard_->CheckInstance());
  EXPECT_TRUE(asked);
  EXPECT_TRUE(TestApp().ShowMainForm());
  EXPECT_FALSE(TestApp().Terminated());

  // Killed without cleaning up: the mutex reads as free and this copy takes it.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // Once the holder is gone, no other copy is found, and the guard mutex handle is now set in this
  // process.
  EXPECT_FALSE(guard_->InstanceExists());
  EXPECT_NE(abfGuardMutex(), nullptr);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(OneInstance, TheStandardMessageNamesTheTitle) {
  std::vector<std::string> shown;
  TestApp().OnMessageBox = [&](const std::string& text, const std::string& caption, unsigned f) {
    shown.push_back(caption + "|" + text + "|" + std::to_string(f));
    return IDOK;
  };
  guard_->SetShowMessage(true);
  // Only the message step: the copy keeps running.
  struct Probe : TabfOneInstance {
    using TabfOneInstance::ShowInstanceMessage;
    using TabfOneInstance::TabfOneInstance;
  } probe(&TestApp());
  // The first call uses the default text that quotes the title; the second uses the message set
  // just before it.
  probe.ShowInstanceMessage();
  probe.SetMessage("Only one can run at a time.");
  probe.ShowInstanceMessage();
  // Cleared before the captured vector goes out of scope.
  TestApp().OnMessageBox = nullptr;
  std::string title = TestApp().Title();
  EXPECT_EQ(shown, (std::vector<std::string>{
                       title + "|Application \"" + title + "\" is already running.|48",
                       title + "|Only one can run at a time.|48"}));
}

}  // namespace

/*
 * Tests finding and driving windows that other copies of the program publish. Each test starts
 * helper processes that create a window with a given title and publish it in a folder under
 * XDG_RUNTIME_DIR. Each helper prints "ready" and then prints every request made of that window.
 * FindWindowExA, IsIconic, OpenIcon and SetForegroundWindow are checked through what the helpers
 * print. The fixture points XDG_RUNTIME_DIR at a fresh temporary folder, so copies from different
 * tests never see each other.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/RemoteWindows.h"
#include "framework/WinUser.h"
#include "tests/support/Harness.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Only guards against a hang; nothing here waits for time to pass.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr const char* kClass = "TApplication";

// Another copy of a program: a process whose published window prints what it is asked.
class RemoteWindowsTest : public ::testing::Test {
 protected:
  // Blocks until the helper prints "ready"; "iconic" starts its window minimised.
  std::unique_ptr<Process> StartCopy(const std::string& title, bool iconic = false) {
    std::vector<std::string> argv{BinDir() + "/framework_test_helper", "window", title};
    if (iconic) argv.push_back("iconic");
    auto copy = std::make_unique<Process>(argv, std::map<std::string, std::string>{});
    EXPECT_EQ(copy->ReadLine(kPatience), "ready");
    return copy;
  }
  HWND Find(const char* title, HWND after = nullptr) {
    // A null parent searches top-level windows; after continues the search past that handle.
    return FindWindowExA(nullptr, after, kClass, title);
  }
  // What the copies left in the user's folder of windows.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    // The error_code form makes a missing folder yield an empty list rather than throw.
    std::error_code error;
    for (const auto& e :
         std::filesystem::directory_iterator(runtime_.Path() + "/korvantis-windows", error))
      names.push_back(e.path().filename().string());
    return names;
  }

  TempDir runtime_;
  // Declared after runtime_, so the variable is set once the folder exists and is restored before
  // the folder is removed.
  ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.Path().c_str()};
};

TEST_F(RemoteWindowsTest, BringsAnotherCopyForwardOrRestoresIt) {
  struct Case {
    const char* title;
    bool iconic;
    const char* asked;
  };
  for (const Case& c :
       {Case{"Copy In Front", false, "front"}, Case{"Copy Minimised", true, "show 9"}}) {
    SCOPED_TRACE(c.title);
    auto copy = StartCopy(c.title, c.iconic);
    HWND h = Find(c.title);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindow(h));
    char text[64] = {};
    EXPECT_EQ(GetWindowTextA(h, text, sizeof text), static_cast<int>(std::string(c.title).size()));
    EXPECT_STREQ(text, c.title);
    bool iconic = IsIconic(h);
    EXPECT_EQ(iconic, c.iconic);
    if (iconic)
      OpenIcon(h);
    else
      SetForegroundWindow(h);
    // The copy prints "iconic?" first and then the request: "show 9" after OpenIcon on a minimised
    // window, "front" after SetForegroundWindow.
    EXPECT_EQ(copy->ReadLine(kPatience), "iconic?");
    EXPECT_EQ(copy->ReadLine(kPatience), c.asked);
  }
}

TEST_F(RemoteWindowsTest, FindsOnlyMatchingWindows) {
  auto copy = StartCopy("Korvantis");
  // The class matches without regard to case and a null class matches any, while the title must
  // match exactly, case included.
  EXPECT_NE(FindWindowExA(nullptr, nullptr, "tapplication", "Korvantis"), nullptr);
  EXPECT_NE(FindWindowExA(nullptr, nullptr, nullptr, "Korvantis"), nullptr);
  EXPECT_EQ(FindWindowExA(nullptr, nullptr, "TForm", "Korvantis"), nullptr);
  EXPECT_EQ(FindWindowExA(nullptr, nullptr, kClass, "korvantis"), nullptr);
  EXPECT_EQ(FindWindowExA(nullptr, nullptr, kClass, "Korvantis Other"), nullptr);
}

TEST_F(RemoteWindowsTest, SearchGoesOwnWindowFirstThenEachOtherCopyOnce) {
  auto first = StartCopy("Twin");
  auto second = StartCopy("Twin");
  WNDPROC proc = MakeProcInstance(DefWindowProcA);
  HWND own = CreateFrameworkWindow(kClass, "Twin", proc);
  PublishWindow(own);

  auto search = [&] {
    std::vector<HWND> found;
    // Each Find starts after the last handle; the cap of five stops a search that would keep
    // returning windows.
    for (HWND h = Find("Twin"); h && found.size() < 5; h = Find("Twin", h)) found.push_back(h);
    return found;
  };
  std::vector<HWND> found = search();
  ASSERT_EQ(found.size(), 3u);
  // The calling process's own published window comes first, then each copy once.
  EXPECT_EQ(found[0], own);
  EXPECT_EQ(search(), found);  // the same windows again, not new ones

  SetForegroundWindow(found[1]);
  EXPECT_EQ(first->ReadLine(kPatience), "front");
  SetForegroundWindow(found[2]);
  EXPECT_EQ(second->ReadLine(kPatience), "front");

  // The window is destroyed before its procedure instance is freed.
  DestroyWindow(own);
  FreeObjectInstance(proc);
}

TEST_F(RemoteWindowsTest, AnEndedCopyIsNoLongerFound) {
  struct Case {
    const char* title;
    int signal;
    bool ends_normally;
  };
  for (const Case& c : {Case{"Killed Copy", SIGKILL, false}, Case{"Closed Copy", SIGTERM, true}}) {
    SCOPED_TRACE(c.title);
    auto copy = StartCopy(c.title);
    HWND h = Find(c.title);
    ASSERT_NE(h, nullptr);
    // SIGKILL gives the copy no chance to tidy up; SIGTERM lets it end normally and remove its own
    // entries.
    copy->Signal(c.signal);
    int status = copy->Wait(kPatience);
    if (c.ends_normally) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(Leftovers().empty());  // it took its windows away itself
    }
    // After events run, even the killed copy's window is gone and no entry of it is left in the
    // folder.
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(Find(c.title), nullptr);
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(RemoteWindowsTest, AnUnpublishedWindowIsGone) {
  WNDPROC proc = MakeProcInstance(DefWindowProcA);
  HWND own = CreateFrameworkWindow(kClass, "Own", proc);
  PublishWindow(own);
  // Publishing leaves an entry in the folder; destroying the window removes it.
  EXPECT_FALSE(Leftovers().empty());
  DestroyWindow(own);
  EXPECT_TRUE(Leftovers().empty());
  FreeObjectInstance(proc);
}

}  // namespace

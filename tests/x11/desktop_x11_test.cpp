// The program on a real X display with a tray host beside it, as a desktop user meets
// it: the window, the docked icon, hiding into the tray, the double click and the menu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Harness.h"

using namespace std::chrono_literals;

namespace {

const std::string kTitle = "Korvantis POS Server Service";
const std::string kProgram = "KorvantisServerService";

std::optional<std::string> OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return std::nullopt;
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  for (auto deadline = std::chrono::steady_clock::now() + timeout;;
       std::this_thread::sleep_for(100ms)) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// A window as `xwininfo -root -tree` lists it.
struct XWindow {
  std::string id;
  std::string name;
  std::string instance, cls;  // WM_CLASS
  size_t indent = 0;
  std::optional<size_t> parent;             // index in the list; none for the root's children
  int width = 0, height = 0, x = 0, y = 0;  // x and y on the screen
};

std::vector<XWindow> ParseTree(const std::string& text) {
  static const std::regex line(
      // indent, id, name, WM_CLASS, size, place in the parent, place on the screen
      R"re(^( *)(0x[0-9a-f]+) (.*): \((?:"([^"]*)" "([^"]*)")?\) +)re"
      R"re((\d+)x(\d+)\+-?\d+\+-?\d+ +\+(-?\d+)\+(-?\d+)\s*$)re");
  std::vector<XWindow> windows;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    XWindow w;
    w.indent = m[1].length();
    w.id = m[2];
    w.name = m[3];
    if (w.name.size() >= 2 && w.name.front() == '"') w.name = w.name.substr(1, w.name.size() - 2);
    w.instance = m[4];
    w.cls = m[5];
    w.width = std::stoi(m[6]);
    w.height = std::stoi(m[7]);
    w.x = std::stoi(m[8]);
    w.y = std::stoi(m[9]);
    for (size_t i = windows.size(); i-- > 0;)
      if (windows[i].indent < w.indent) {
        w.parent = i;
        break;
      }
    windows.push_back(w);
  }
  return windows;
}

bool OfTrayer(const XWindow& w) {
  return w.instance == "trayer" || w.cls == "trayer";
}

// The topmost ancestor below the root.
const XWindow& TopLevel(const std::vector<XWindow>& tree, const XWindow& w) {
  const XWindow* top = &w;
  while (top->parent) top = &tree[*top->parent];
  return *top;
}

class OnAnXDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo"})
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    // It picks a free display number itself and writes it once it takes connections.
    xvfb_ = std::make_unique<Process>(
        std::vector<std::string>{*OnPath("Xvfb"), "-displayfd", "1", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"},
        std::map<std::string, std::string>{});
    auto number = xvfb_->ReadLine(30s);
    ASSERT_TRUE(number) << "Xvfb did not start: " << xvfb_->ReadError(100ms);
    display_ = ":" + *number;
  }

  void TearDown() override {
    if (HasFailure() && xvfb_) {
      std::cout << "Windows on " << display_ << ":\n" << X({"xwininfo", "-root", "-tree"});
      if (program_) std::cout << "The program said:\n" << program_->ReadError(100ms);
    }
  }

  // Environment of everything on the display; no session bus, so Qt docks by XEmbed.
  std::map<std::string, std::string> Env() const {
    return {{"DISPLAY", display_},
            {"QT_QPA_PLATFORM", "xcb"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + box_.Path() + "/no-bus"},
            {"KORVANTIS_REGISTRY", box_.Path()},
            {"XDG_RUNTIME_DIR", box_.Path()},
            {"XDG_CONFIG_DIRS", box_.Path() + "/xdg"},
            {"XDG_CONFIG_HOME", box_.Path() + "/config"}};
  }

  // Runs an X client to its end; what it wrote to standard output.
  std::string X(const std::vector<std::string>& argv) const {
    std::vector<std::string> full = argv;
    full[0] = OnPath(argv[0]).value_or(argv[0]);
    Process p(full, Env());
    std::string out;
    while (auto l = p.ReadLine(10s)) out += *l + "\n";
    p.Wait(10s);
    return out;
  }

  std::vector<XWindow> Tree() const { return ParseTree(X({"xwininfo", "-root", "-tree"})); }

  bool Viewable(const std::string& id) const {
    return X({"xwininfo", "-id", id}).find("Map State: IsViewable") != std::string::npos;
  }

  // The program's windows that are on the screen now, as xdotool gives their ids.
  std::set<std::string> ShownWindows() const {
    std::set<std::string> ids;
    std::istringstream out(X({"xdotool", "search", "--onlyvisible", "--classname", kProgram}));
    for (std::string id; out >> id;) ids.insert(id);
    return ids;
  }

  std::optional<XWindow> TrayHost() const {
    for (const XWindow& w : Tree())
      if (!w.parent && OfTrayer(w) && Viewable(w.id)) return w;
    return std::nullopt;
  }

  std::optional<XWindow> MainWindow() const {
    for (const XWindow& w : Tree())
      if (!w.parent && w.name == kTitle) return w;
    return std::nullopt;
  }

  // The program's window inside the tray host's window.
  std::optional<XWindow> DockedIcon() const {
    auto tree = Tree();
    for (const XWindow& w : tree)
      if (w.parent && w.instance == kProgram && OfTrayer(TopLevel(tree, w)) && w.width > 1)
        return w;
    return std::nullopt;
  }

  // With KORVANTIS_SCREENSHOTS naming a folder, a picture of the screen goes there.
  void Screenshot(const std::string& name) const {
    const char* dir = std::getenv("KORVANTIS_SCREENSHOTS");
    if (!dir || !*dir || !OnPath("xwd")) return;
    const std::string xwd = std::string(dir) + "/" + name + ".xwd";
    X({"xwd", "-root", "-silent", "-out", xwd});
    if (OnPath("convert")) X({"convert", xwd, std::string(dir) + "/" + name + ".png"});
  }

  void Click(const XWindow& icon, const std::string& button, int count) const {
    X({"xdotool", "mousemove", std::to_string(icon.x + icon.width / 2),
       std::to_string(icon.y + icon.height / 2), "click", "--repeat", std::to_string(count),
       "--delay", "80", button});
  }

  // Opens the icon's menu with a right click; its window.
  std::optional<std::string> OpenMenu(const XWindow& icon) const {
    const auto before = ShownWindows();
    Click(icon, "3", 1);
    std::optional<std::string> menu;
    Eventually(
        [&] {
          for (const std::string& id : ShownWindows())
            if (!before.count(id)) menu = id;
          return menu.has_value();
        },
        10s);
    return menu;
  }

  TempDir box_;
  std::string display_;
  // Ended in the reverse order: the program, the tray host, the display.
  std::unique_ptr<Process> xvfb_, trayer_, program_;
};

TEST_F(OnAnXDisplay, TheWindowGoesToTheDockedIconAndComesBackAndTheMenuEndsTheProgram) {
  trayer_ = std::make_unique<Process>(
      std::vector<std::string>{*OnPath("trayer"), "--edge", "top", "--align", "right",
                               "--widthtype", "pixel", "--width", "200", "--heighttype", "pixel",
                               "--height", "32", "--SetDockType", "true", "--transparent", "false"},
      Env());
  ASSERT_TRUE(Eventually([&] { return TrayHost().has_value(); }, 20s)) << "no tray host";

  program_ = std::make_unique<Process>(std::vector<std::string>{BinDir() + "/" + kProgram}, Env());
  ASSERT_TRUE(WaitForUdpPort(17007, 20s)) << "the program did not start";

  std::optional<XWindow> window;
  ASSERT_TRUE(Eventually([&] { return (window = MainWindow()) && Viewable(window->id); }, 10s))
      << "the window is not shown at start";
  std::optional<XWindow> icon;
  ASSERT_TRUE(Eventually([&] { return (icon = DockedIcon()).has_value(); }, 10s))
      << "the icon is not docked";
  Screenshot("1-window-and-icon");

  // The program's timer hides the window into the tray after ten seconds.
  ASSERT_TRUE(Eventually([&] { return !Viewable(window->id); }, 20s))
      << "the window is still shown";
  ASSERT_TRUE(Eventually([&] { return (icon = DockedIcon()).has_value(); }, 5s))
      << "the icon left the tray";

  Click(*icon, "1", 2);
  EXPECT_TRUE(Eventually([&] { return Viewable(window->id); }, 10s))
      << "the double click did not bring the window back";

  auto menu = OpenMenu(*icon);
  ASSERT_TRUE(menu) << "the right click opened no menu";
  Screenshot("2-menu");
  X({"xdotool", "key", "Escape"});
  EXPECT_TRUE(Eventually([&] { return !ShownWindows().count(*menu); }, 10s))
      << "Escape left the menu open";

  // A right click within the double-click time of the last one is a double click, which
  // Qt's tray icon drops; the user's second look at the menu comes later.
  std::this_thread::sleep_for(1s);
  menu = OpenMenu(*icon);
  ASSERT_TRUE(menu) << "the second right click opened no menu";
  // "Exit..." is the last item: Up from none chosen goes to it.
  X({"xdotool", "key", "--delay", "100", "Up", "Return"});
  EXPECT_EQ(program_->Wait(10s), 0) << "the program did not end";
  EXPECT_FALSE(UdpPortBound(17007));
}

}  // namespace

// The screen items of the system information, as the window framework's screen gives them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/Forms.h"
#include "host/LMDSysInfo.h"
#include "tests/support/ScopedEnv.h"

namespace {

bool CaseInsensitiveLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// A display of a known screen: the offscreen platform reads its screens from a file.
class KnownScreen {
 public:
  KnownScreen() {
    char name[] = "/tmp/korvantis-screen-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    close(fd);
    std::ofstream(path_) << R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1366,)"
                         << R"( "height": 768, "logicalDpi": 120, "logicalBaseDpi": 96}]})";
    qpa_ =
        std::make_unique<ScopedEnv>("QT_QPA_PLATFORM", ("offscreen:configfile=" + path_).c_str());
  }
  ~KnownScreen() { std::remove(path_.c_str()); }

 private:
  std::string path_;
  std::unique_ptr<ScopedEnv> qpa_;
  // Pixels as the display has them, not scaled to 96 per inch.
  ScopedEnv unscaled_{"QT_ENABLE_HIGHDPI_SCALING", "0"};
};

TEST(SysInfoScreen, ItemsComeFromTheDisplay) {
  KnownScreen screen;
  std::string prog = "KorvantisServerService";
  char* argv[] = {prog.data(), nullptr};
  int argc = 1;
  TApplication app;
  app.Initialize(argc, argv);
  ASSERT_FALSE(app.Headless());
  TComponent owner(nullptr);
  auto* info = TComponent::Create<TLMDSysInfo>(&owner);

  EXPECT_EQ(info->ScreenWidth(), 1366);
  EXPECT_EQ(info->ScreenHeight(), 768);
  EXPECT_EQ(info->ScreenPPi(), 120);
  EXPECT_EQ(info->ColorDepth(), 32);  // the offscreen display's images are 32-bit
  const TLMDSysInfoList fonts = info->AllFonts();
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(), CaseInsensitiveLess));
  // The face the framework draws "MS Sans Serif" with is among them.
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), "Liberation Sans"), fonts.end());
}

// Without a display the items give what a failed query gives: 0 and an empty list.
TEST(SysInfoScreen, WithoutADisplayTheFailedQueryValues) {
  for (bool application : {false, true}) {
    std::string prog = "KorvantisServerService", headless = "--headless";
    char* argv[] = {prog.data(), headless.data(), nullptr};
    int argc = 2;
    std::unique_ptr<TApplication> app;
    if (application) {
      app = std::make_unique<TApplication>();
      app->Initialize(argc, argv);
      ASSERT_TRUE(app->Headless());
    }
    TComponent owner(nullptr);
    auto* info = TComponent::Create<TLMDSysInfo>(&owner);
    EXPECT_EQ(info->ScreenWidth(), 0) << application;
    EXPECT_EQ(info->ScreenHeight(), 0) << application;
    EXPECT_EQ(info->ScreenPPi(), 0) << application;
    EXPECT_EQ(info->ColorDepth(), 0) << application;
    EXPECT_TRUE(info->AllFonts().empty()) << application;
  }
}

}  // namespace

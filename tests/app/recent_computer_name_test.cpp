// The computer name the answers carry: asked at most once a second, a new one taken.
#include <gtest/gtest.h>

#include <string>

#include "app/RecentComputerName.h"

namespace {

using namespace std::chrono_literals;

TEST(RecentComputerName, IsAskedOnceASecondAndANewNameIsTakenAfterIt) {
  int asked = 0;
  std::string system_name = "TILL-1";
  TRecentComputerName name([&] {
    ++asked;
    return system_name;
  });
  const auto t0 = TRecentComputerName::TClock::time_point{} + 100s;
  EXPECT_EQ(name.Get(t0), "TILL-1");
  system_name = "BACKOFFICE";
  EXPECT_EQ(name.Get(t0 + 999ms), "TILL-1");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(name.Get(t0 + 1s), "BACKOFFICE");
  EXPECT_EQ(name.Get(t0 + 1500ms), "BACKOFFICE");
  EXPECT_EQ(asked, 2);
}

}  // namespace

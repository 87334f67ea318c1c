/*
 * Runs all tests around one application object, which TestApp hands out. Qt defaults to offscreen
 * unless QT_QPA_PLATFORM is already set.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TestApp.h"

namespace {
TApplication* g_app = nullptr;
}

TApplication& TestApp() {
  return *g_app;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication app;
  app.Initialize(argc, argv);
  g_app = &app;
  return RUN_ALL_TESTS();
}

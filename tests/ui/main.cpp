#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/Forms.h"

// Painting measures text, which needs the toolkit: one application object, offscreen.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication app;
  app.Initialize(argc, argv);
  return RUN_ALL_TESTS();
}

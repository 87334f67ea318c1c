// Checks that need a process in which the socket library has not been loaded or started
// yet: they run in a fresh copy of the test program (gtest's re-executing death-test
// style) and report a mismatch on standard error with a failing exit code.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nettest {

inline void Expect(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "MISMATCH: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

inline void ExpectText(const std::string& actual, const std::string& expected) {
  Expect(actual == expected, "got \"" + actual + "\", expected \"" + expected + "\"");
}

}  // namespace nettest

// Runs body in a fresh process; it passes when body returns and the process then ends
// normally (static destructors run) with standard error matching `stderr_regex`.
#define EXPECT_IN_FRESH_PROCESS(body, stderr_regex)  \
  do {                                               \
    GTEST_FLAG_SET(death_test_style, "threadsafe");  \
    EXPECT_EXIT(                                     \
        {                                            \
          body;                                      \
          std::exit(0);                              \
        },                                           \
        ::testing::ExitedWithCode(0), stderr_regex); \
  } while (0)

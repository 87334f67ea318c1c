// How a fuzz target reports a broken property: its name and the property on standard
// error, then an abort, which libFuzzer takes for a failure and keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

// The target's name, defined once in each target.
extern const char* const kFuzzTarget;

[[noreturn]] inline void Broken(const char* property) {
  std::fprintf(stderr, "%s: %s\n", kFuzzTarget, property);
  std::abort();
}

#!/usr/bin/env bash
# Sets everything up, then runs every test through CTest: once on the normal build and
# once on a build with the address and undefined-behaviour sanitizers
# (KORVANTIS_SKIP_SANITIZE=1 leaves the second run out). Then each fuzz target runs with
# libFuzzer for a bounded time, scripts/fuzz.sh (KORVANTIS_SKIP_FUZZ=1 leaves it out).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVANTIS_BUILD_DIR:-$here/build}
"$here/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

if [ "${KORVANTIS_SKIP_SANITIZE:-0}" != 1 ]; then
  sanitize=$build-sanitize
  if [ ! -f "$sanitize/build.ninja" ]; then
    cmake -S "$here" -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANTIS_SANITIZE=ON \
      -DKORVANTIS_BENCH=OFF
  fi
  cmake --build "$sanitize" -j "$(nproc)"
  ctest --test-dir "$sanitize" --output-on-failure -j "$(nproc)" "$@"
fi

if [ "${KORVANTIS_SKIP_FUZZ:-0}" != 1 ]; then
  "$here/scripts/fuzz.sh"
fi

#!/usr/bin/env bash
# Installs the Debian packages the project needs (only what is missing) and
# configures and builds it. Safe to run again: it does nothing that is done.
# --packages-only stops after the packages (scripts/fuzz.sh builds a folder of its own).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVANTIS_BUILD_DIR:-$here/build}

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libqt6widgets6
          qt6-svg-dev libqt6svg6 fonts-liberation libgtest-dev libgmock-dev googletest libbenchmark-dev
          clang-format iproute2 util-linux desktop-file-utils xvfb trayer xdotool x11-utils
          libsystemd-dev dpkg-dev lintian systemd groff-base man-db libxml2-utils
          clang libclang-rt-dev llvm)
# clang with its runtime libraries (libFuzzer, the sanitizers) builds the fuzz targets;
# llvm brings the symbolizer that puts file and line into their crash reports.
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ "${1:-}" != --packages-only ] || exit 0

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)"

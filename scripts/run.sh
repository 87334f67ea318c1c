#!/usr/bin/env bash
# Sets everything up, then starts the server service (extra arguments pass through,
# e.g. --headless).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVANTIS_BUILD_DIR:-$here/build}
"$here/scripts/setup.sh"
exec "$build/bin/KorvantisServerService" "$@"

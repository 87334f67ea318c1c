#!/usr/bin/env bash
# The three programs answer --version, --help and an unknown option in one form.
# Usage: command_line_form.sh BIN_DIR VERSION
set -u
bin=$1
version=$2
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for name in KorvantisServerService korvantis-reg korvantis-discover; do
  program=$bin/$name
  out=$("$program" --version 2>&1)
  rc=$?
  [ "$rc" = 0 ] || fail "$name --version exits $rc"
  [ "$out" = "$name (Korvantis POS Server Service) $version" ] ||
    fail "$name --version says '$out'"

  out=$("$program" --help 2>/dev/null)
  rc=$?
  [ "$rc" = 0 ] || fail "$name --help exits $rc"
  first=$(printf '%s\n' "$out" | head -n 1)
  [[ "$first" == "Usage: $name "* ]] || fail "$name --help begins '$first'"
  printf '%s\n' "$out" | grep -q "^Exit status: " || fail "$name --help tells no exit status"
  printf '%s\n' "$out" | grep -qx "More in the manual: man $name" ||
    fail "$name --help names no manual"

  err=$("$program" --no-such-option 2>&1 >/dev/null)
  rc=$?
  [ "$rc" = 2 ] || fail "$name --no-such-option exits $rc"
  expected="$name: unknown option '--no-such-option'
Try '$name --help'."
  [ "$err" = "$expected" ] || fail "$name --no-such-option says '$err'"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the three programs share one form"

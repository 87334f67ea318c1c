#!/bin/sh
# Runs a command in a private network namespace with loopback up, so tests can
# use the program's fixed ports without meeting a running copy or each other.
if unshare -rn true 2>/dev/null; then
  exec unshare -rn sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"

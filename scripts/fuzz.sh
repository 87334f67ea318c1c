#!/usr/bin/env bash
# Runs every fuzz target with libFuzzer for a bounded time, each on a scratch copy of its
# seeds (fuzz/seeds/<name>/ is only read), and fails when a target finds an input that
# crashes it, breaks one of its checks, leaks, hangs or takes too much memory.
#
#   bash scripts/fuzz.sh [NAME...]    every target, or the ones named
#
# KORVANTIS_FUZZ_SECONDS  seconds per target (default 30)
#
# The targets are built with clang, address and undefined-behaviour sanitizers into
# build-fuzz/ (beside build/, see KORVANTIS_BUILD_DIR), which holds them and what they
# link only. Each run's output is in build-fuzz/logs/<name>.log.
#
# An input that a target fails on is printed (path and base64) and kept in
# build-fuzz/findings/<name>/; build-fuzz/bin/<name>_fuzz FILE runs it again. Once the
# cause is fixed, add the file to fuzz/seeds/<name>/ (named after what it checks): the
# replay test fuzz.<name>.replay then runs it on every build, and every fuzz run starts
# from it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KORVANTIS_BUILD_DIR:-$here/build}
fuzz=$build-fuzz
seconds=${KORVANTIS_FUZZ_SECONDS:-30}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "KORVANTIS_FUZZ_SECONDS must be a whole number of seconds above 0, not \"$seconds\"" >&2
  exit 2
fi

"$here/scripts/setup.sh" --packages-only
if [ ! -f "$fuzz/build.ninja" ]; then
  cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKORVANTIS_FUZZ_ONLY=ON
fi
cmake --build "$fuzz" -j "$(nproc)"

# CMake lists every target: name, program, seed folder.
mapfile -t targets <"$fuzz/fuzz-targets.tsv"
for wanted in "$@"; do
  printf '%s\n' "${targets[@]}" | cut -f1 | grep -qx -- "$wanted" ||
    { echo "no fuzz target \"$wanted\"" >&2; exit 2; }
done

scratch=$(mktemp -d "$fuzz/run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$fuzz/logs"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1

failed=()
for line in "${targets[@]}"; do
  IFS=$'\t' read -r name program seeds <<<"$line"
  if (($#)) && ! printf '%s\n' "$@" | grep -qx -- "$name"; then continue; fi
  corpus=$scratch/$name/corpus
  artifacts=$scratch/$name/artifacts
  mkdir -p "$corpus" "$artifacts"
  [ ! -d "$seeds" ] || cp -R "$seeds/." "$corpus/"
  log=$fuzz/logs/$name.log
  echo "fuzzing $name for $seconds s"
  status=0
  # libFuzzer stops itself after max_total_time; the outer limit is for a run that
  # cannot get there.
  timeout -k 10 $((seconds + 300)) "$program" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" \
    </dev/null >"$log" 2>&1 || status=$?

  # "#123 DONE cov: 612 ft: 2450 corp: 180/9Kb ..." and the final stat:: lines.
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  cov=$(sed -En 's/.* cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/cov \1, ft \2, corpus \3/p' \
    <<<"$done_line")
  if [ "$status" -eq 0 ]; then
    echo "  $name: ${runs:-?} runs (${speed:-?}/s), ${cov:-no coverage figures}, ${added:-?} new inputs"
    continue
  fi

  failed+=("$name")
  echo "  $name FAILED (exit status $status); the end of $log:"
  tail -n 60 "$log" | sed 's/^/    /'
  found=0
  for f in "$artifacts"/*; do
    [ -f "$f" ] || continue
    found=1
    mkdir -p "$fuzz/findings/$name"
    kept=$fuzz/findings/$name/$(basename "$f")
    cp "$f" "$kept"
    bytes=$(stat -c %s "$kept")
    echo "  input: $kept ($bytes bytes), base64$( ((bytes <= 4096)) || echo " of its first 4096"):"
    head -c 4096 "$kept" | base64 -w 76 | sed 's/^/    /'
  done
  ((found)) || echo "  no input was kept (see the log)"
done

if ((${#failed[@]})); then
  echo "fuzzing found failures in: ${failed[*]} (inputs in $fuzz/findings/)" >&2
  exit 1
fi
echo "fuzzing found nothing"

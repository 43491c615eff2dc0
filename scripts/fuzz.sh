#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build on their seed corpora (fuzz/corpus/NAME).
#
#   scripts/fuzz.sh [--jobs N] BUILD_DIR SECONDS [TARGET]
#       every target (or the one named) on one core each, N of them at a time
#       (default 1), on a copy of its seeds; the seeds stay as they are.
#   scripts/fuzz.sh --parallel BUILD_DIR SECONDS [JOBS]
#       the targets side by side, at most JOBS fuzzing processes at a time
#       (default: every core): with JOBS at least the number of targets all run
#       at once, the processes shared out among them; with fewer, JOBS targets
#       run at a time, one process each, the next starting as one ends. Then the
#       new corpus entries that add coverage are merged into fuzz/corpus/NAME
#       (libFuzzer's -merge=1 keeps a minimal set).
#
# Either way the summary gives per target: executions, executions per second,
# coverage (edges), and the crashes found. Crash inputs are kept in
# BUILD_DIR/fuzz-artifacts/; the exit code is 1 when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

parallel=0
at_once=1
if [ "${1:-}" = "--jobs" ]; then
  at_once=${2:-}
  if ! [[ "$at_once" =~ ^[1-9][0-9]*$ ]]; then
    echo "--jobs takes a whole number from 1 on, not '$at_once'" >&2
    exit 2
  fi
  shift 2
fi
if [ "${1:-}" = "--parallel" ]; then
  parallel=1
  shift
fi
dir=${1:-build-fuzz}
seconds=${2:-20}
third=${3:-}
artifacts=$(realpath -m "$dir/fuzz-artifacts")
mkdir -p "$artifacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/vel52-fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
targets=()
for target in "$dir"/fuzz-*; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  name=${target##*/fuzz-}
  if [ "$parallel" = 0 ] && [ -n "$third" ] && [ "$name" != "$third" ]; then
    continue
  fi
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $dir${third:+ named $third}" >&2
  exit 1
fi

# A private corpus to grow, seeded from the repository.
prepare() {
  local name=$1
  mkdir -p "$work/$name/corpus"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -r "fuzz/corpus/$name/." "$work/$name/corpus/"
  fi
}

crashes() {
  local files=("$artifacts/$1"-crash-* "$artifacts/$1"-leak-* "$artifacts/$1"-timeout-* "$artifacts/$1"-oom-*)
  echo "${#files[@]}"
}

# One target's figures from its log: "execs execs/s coverage". A plain run ends
# with -print_final_stats; a fork run with its last "#N: cov: ... exec/s: ..." line.
figures() {
  local log=$1 execs rate cov
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  if [ -z "$execs" ]; then
    local last
    last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)
    execs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
    rate=$(grep -o 'exec/s: [0-9]*' <<<"$last" | cut -d' ' -f2)
  fi
  echo "${execs:-0} ${rate:-0} ${cov:-0}"
}

# Options of a target's own. textlines: a text viewer line is cut at 255
# characters and nothing else depends on the length, so inputs of 600 bytes (room
# for two lines past the cut) reach everything longer ones do (the line count
# limit is out of reach at any length libFuzzer makes by default), at less cost.
# replies: a pass costs what its replies make the operations do. "=" (the
# programmer's own reply) takes an operation as far as the target lets it run
# (8 blocks, the 1 KB chip's 16) in two bytes a block, so 1024 bytes take all six
# operations in a row that far with room for several whole read replies of the
# input's own.
target_options() {
  case $1 in
    textlines) echo -max_len=600 ;;
    replies) echo -max_len=1024 ;;
  esac
}

# ASan keeps freed memory out of use for a while, to catch its use after free: 32 MB
# is many passes of any target, and the default 256 MB spends a short run's first
# seconds in fresh pages (the reply target ran at 7-14k execs/s in 20 s, 12-13k
# with 32 MB). Settings of the caller's own come after, and win.
export ASAN_OPTIONS="quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

run() {
  local name=$1 workers=$2
  local options=(-max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$artifacts/$name-")
  local own
  read -r -a own <<<"$(target_options "$name")"
  options+=("${own[@]}")
  if [ "$workers" -gt 1 ]; then
    options+=(-fork="$workers" -ignore_crashes=1)
  fi
  "$dir/fuzz-$name" "${options[@]}" "$work/$name/corpus" >"$work/$name/log" 2>&1 || true
}

summary() {
  local slow=0 found=0 name
  printf '%-12s %12s %10s %9s %8s\n' target execs execs/s coverage crashes
  for name in "${targets[@]}"; do
    read -r execs rate cov < <(figures "$work/$name/log")
    local crashed
    crashed=$(crashes "$name")
    printf '%-12s %12s %10s %9s %8s\n' "$name" "$execs" "$rate" "$cov" "$crashed"
    [ "$rate" -ge 10000 ] || slow=$((slow + 1))
    found=$((found + crashed))
  done
  echo "fuzz targets run: ${#targets[@]}; below 10000 execs/s: $slow; crashes: $found"
  if [ "$found" -gt 0 ]; then
    echo "crash inputs in $artifacts"
    return 1
  fi
}

if [ "$parallel" = 0 ]; then
  running=0
  for name in "${targets[@]}"; do
    if [ "$running" -ge "$at_once" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    prepare "$name"
    echo "-- $name"
    run "$name" 1 &
    running=$((running + 1))
  done
  wait
  for name in "${targets[@]}"; do
    grep -E '^(==[0-9]+==ERROR|SUMMARY)' "$work/$name/log" | sed "s/^/$name: /" | tail -n 3 || true
  done
  summary
  exit $?
fi

jobs=${third:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "JOBS must be a whole number from 1 on, not '$jobs'" >&2
  exit 2
fi
# A pool of `slots` targets at a time; with room for every target, the processes
# left over go one each to the first targets, so that JOBS are busy.
count=${#targets[@]}
slots=$(( jobs < count ? jobs : count ))
each=$(( jobs / count ))
[ "$each" -ge 1 ] || each=1
extra=$(( jobs > count ? jobs % count : 0 ))
echo "-- $count targets for ${seconds}s each, at most $jobs process(es) at a time"
running=0
index=0
for name in "${targets[@]}"; do
  workers=$each
  [ "$index" -lt "$extra" ] && workers=$((each + 1))
  index=$((index + 1))
  if [ "$running" -ge "$slots" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  prepare "$name"
  run "$name" "$workers" &
  running=$((running + 1))
done
wait

echo "-- merging new corpus entries into fuzz/corpus"
for name in "${targets[@]}"; do
  mkdir -p "fuzz/corpus/$name"
  before=$(find "fuzz/corpus/$name" -type f | wc -l)
  "$dir/fuzz-$name" -merge=1 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$name-" \
    "fuzz/corpus/$name" "$work/$name/corpus" >"$work/$name/merge.log" 2>&1 || true
  after=$(find "fuzz/corpus/$name" -type f | wc -l)
  echo "$name: $before -> $after seeds"
done
summary

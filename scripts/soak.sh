#!/usr/bin/env bash
# A soak of the normal build (not part of CI): scripts/soak.sh N [BUILD_DIR]
#
# 1. vel52-cli against one simulator (unpaced, on a pseudo-terminal, AT89C52) for
#    N passes of write + verify (-w) and read back (-r) of an 8 KB image, compared
#    with the image. Per pass: the time, the CLI's peak RSS, the simulator's RSS
#    and open descriptors, processes left over and files left in the working
#    directory and TMPDIR.
# 2. One headless GUI session reading, programming, verifying and showing the
#    chip N times over (the end-to-end test ProgramRun.Soak*), sampled five
#    times a second: RSS and open descriptors of the program.
# Ends with a summary: time drift (last tenth of the passes against the first),
# RSS growth, descriptors, leftovers. Exit code 1 when a pass failed or anything
# was left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
passes=${1:?usage: scripts/soak.sh N [BUILD_DIR]}
dir=$(realpath "${2:-build}")
cli=$dir/vel52-cli
sim=$dir/vel52-sim
[ -x "$cli" ] && [ -x "$sim" ] || { echo "build $dir first (scripts/build.sh $dir)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vel52-soak-XXXXXX")
export TMPDIR=$work/tmp TEMP=$work/tmp
mkdir -p "$TMPDIR" "$work/run"
sim_pid=
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
fds() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
children() { local n; n=$(pgrep -c -P "$1" 2>/dev/null) || true; echo "${n:-0}"; }

# The image: 8 KB of a pattern that is neither blank nor regular.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 + (i >> 8)) & 0xFF for i in range(8192)))' \
  >"$work/image.bin"

"$sim" --fast --chip AT89C52 >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  pty=$(grep -m1 '^/dev/' "$work/sim.out" || true)
  [ -n "$pty" ] && break
  sleep 0.1
done
[ -n "${pty:-}" ] || { echo "the simulator gave no terminal" >&2; exit 1; }

echo "== vel52-cli: $passes passes of write+verify and read of 8 KB ($pty)"
printf '%6s %8s %9s %9s %7s %9s %6s\n' pass ms cli-kB sim-kB sim-fd children files
times=()
failed=0
first_sim_rss=$(rss_kb "$sim_pid")
first_sim_fds=$(fds "$sim_pid")
cd "$work/run"
for pass in $(seq "$passes"); do
  start=$(date +%s%N)
  ok=1
  /usr/bin/time -f %M -o "$work/rss" "$cli" -q -c AT89C52 -P "$pty" -w "$work/image.bin" >"$work/cli.log" 2>&1 || ok=0
  cli_rss=$(cat "$work/rss" 2>/dev/null || echo 0)
  "$cli" -q -c AT89C52 -P "$pty" -r "$work/read.bin" >>"$work/cli.log" 2>&1 || ok=0
  cmp -s "$work/image.bin" "$work/read.bin" || ok=0
  rm -f "$work/read.bin"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  times+=("$ms")
  files=$(( $(ls -A "$work/run" | wc -l) + $(ls -A "$TMPDIR" | wc -l) ))
  if [ "$ok" = 0 ]; then
    failed=$((failed + 1))
    echo "pass $pass failed:" && cat "$work/cli.log"
  fi
  if [ "$pass" -le 3 ] || [ $((pass % (passes / 10 > 0 ? passes / 10 : 1))) -eq 0 ] || [ "$ok" = 0 ]; then
    printf '%6s %8s %9s %9s %7s %9s %6s\n' "$pass" "$ms" "$cli_rss" "$(rss_kb "$sim_pid")" \
      "$(fds "$sim_pid")" "$(children "$sim_pid")" "$files"
  fi
done
cd - >/dev/null
last_sim_rss=$(rss_kb "$sim_pid")
last_sim_fds=$(fds "$sim_pid")
leftover_files=$(( $(ls -A "$work/run" | wc -l) + $(ls -A "$TMPDIR" | wc -l) ))
tenth=$(( passes / 10 > 0 ? passes / 10 : 1 ))
avg() { local sum=0 n=0 t; for t in "$@"; do sum=$((sum + t)); n=$((n + 1)); done; echo $((sum / n)); }
first_ms=$(avg "${times[@]:0:$tenth}")
last_ms=$(avg "${times[@]: -$tenth}")
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=

echo "== GUI: one headless session, $passes cycles of read, program, verify and show"
gui_log=$work/gui.log
VEL52_SOAK_PASSES=$passes "$dir/tests/test_e2e" --gtest_filter='ProgramRun.Soak*' >"$gui_log" 2>&1 &
test_pid=$!
samples=()
gui_start=$(date +%s)
while kill -0 "$test_pid" 2>/dev/null; do
  gui=$(pgrep -P "$test_pid" -x vel52 | head -n 1 || true)
  if [ -n "$gui" ]; then
    samples+=("$(rss_kb "$gui") $(fds "$gui")")
  fi
  sleep 0.2
done
gui_ok=0
wait "$test_pid" && grep -q '\[  PASSED  \] 1 test' "$gui_log" && gui_ok=1
gui_seconds=$(( $(date +%s) - gui_start ))
[ "$gui_ok" = 1 ] || { failed=$((failed + 1)); tail -n 20 "$gui_log"; }

echo "== summary"
echo "cli passes: $passes, failed: $failed; ms per pass: first tenth $first_ms, last tenth $last_ms"
echo "simulator RSS: $first_sim_rss -> $last_sim_rss kB; descriptors: $first_sim_fds -> $last_sim_fds"
echo "files left in the working directory and TMPDIR: $leftover_files"
if [ ${#samples[@]} -gt 0 ]; then
  echo "gui session: ${gui_seconds}s, ok: $gui_ok; RSS kB / descriptors, first -> last of ${#samples[@]} samples:" \
    "${samples[0]} -> ${samples[-1]}"
else
  echo "gui session: ${gui_seconds}s, ok: $gui_ok (ended before the first sample)"
fi
[ "$failed" = 0 ] && [ "$leftover_files" = 0 ]

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the same
# tests under AddressSanitizer + UndefinedBehaviorSanitizer, the link and gang tests
# under ThreadSanitizer, and the fuzz targets briefly on their seed corpora. Every
# test and fuzz target works in a directory it removes: the run gets a TMPDIR of its
# own, which must be empty at the end, and leaves nothing of its own in the memory
# file system either. Each phase prints its time when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
# Most tests spend their time waiting (on a line, a timer, a child process): the
# whole plain suite needs a third of its wall time in CPU. More tests than cores
# at a time fill the waits.
test_jobs=$((2 * jobs))

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vel52-test-run-XXXXXX")
chmod 1777 "$scratch" # as /tmp is: tests that drop to an ordinary user work in it too
memory_before=$(ls -A /dev/shm 2>/dev/null | grep '^vel52-' || true)
export TMPDIR=$scratch TEMP=$scratch
# A run that fails (set -e) leaves nothing either: what a failed test left is
# named by its own output, and the next run starts clean.
trap 'rm -rf "$scratch"' EXIT

run_start=$SECONDS
phase_start=$SECONDS
phase() {
  if [ -n "${phase_name:-}" ]; then
    echo "== $phase_name: $((SECONDS - phase_start)) s"
  fi
  phase_name=$1
  phase_start=$SECONDS
  [ -z "$phase_name" ] || echo "== $phase_name"
}
# A fresh tree has no record of its tests' times: seed it with the long ones, so
# that ctest starts them first and no long test runs alone at the end.
seed_costs() {
  mkdir -p "$1/Testing/Temporary"
  local costs=$1/Testing/Temporary/CTestCostData.txt
  [ -f "$costs" ] || { grep -v '^#' tests/long-tests.txt; echo ---; } >"$costs"
}
# The time a phase's build took, printed when its tests start.
built() {
  echo "== $phase_name: built in $((SECONDS - phase_start)) s"
  [ -z "${1:-}" ] || seed_costs "$1"
}

phase "build and test"
# The test files compile several at a time (VEL52_UNITY_TESTS, tests/CMakeLists.txt).
unity=-DVEL52_UNITY_TESTS=ON
# The browser tests' page is built in the last phase (label "web").
scripts/build.sh build -DVEL52_TESTS=ON "$unity" -DVEL52_WEB_BUILD="$PWD/build-web"
built build
ctest --test-dir build --output-on-failure -j "$test_jobs" -LE web

# The sanitizer builds use clang: it builds them in about half of gcc's time, and
# the code meets a second compiler's warnings and checks.
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

phase "build and test under ASan + UBSan"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVEL52_SANITIZE=ON -DVEL52_TESTS=ON "$unity" "${clang[@]}"
built build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j "$test_jobs" -LE nosan

# The threads of a gang and of parallel links, and the signal handlers they share
# state with: only the link and command-line tests, built and run under TSan.
phase "link and gang tests under TSan"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEL52_SANITIZE=thread -DVEL52_TESTS=ON "$unity" "${clang[@]}" >/dev/null
cmake --build build-tsan -j "$jobs" --target test_link test_cli vel52-cli vel52-sim
built build-tsan
# The tests whose threads share something: two links at once, the trace, a
# gang of ports, and the stops a signal handler counts for them.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$test_jobs" \
  -R '^(ParallelLinks|LinkSerialTrace|SerialTrace|LinkSerialLine|Production\.AGang|Production\.AFlooding|GangDisplay|TerminalUi|CliEndToEnd\.AStopOnADripping)'

phase "fuzz targets on their seed corpora"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL52_FUZZ=ON "${clang[@]}" >/dev/null
cmake --build build-fuzz -j "$jobs" --target vel52-fuzzers
built
# Eight seconds a target: a first look at what the seeds lead to (a long run is
# scripts/fuzz.sh --parallel).
scripts/fuzz.sh --jobs "$jobs" build-fuzz 8

# The browser edition built with emscripten, and the page in Debian's chromium
# (headless) against the native build's first screen. Skipped, with the reason,
# only when the browser cannot start.
phase "web build and browser tests"
scripts/deps.sh --web-test
scripts/web.sh --build-only --host build # the resource and help files of the plain build
web_log=build/web-browser-tests.log
if ctest --test-dir build -R '^WebBrowser$' -V >"$web_log" 2>&1; then
  grep -E '^[0-9]+: (PASSED|SKIPPED|  )' "$web_log" | sed 's/^[0-9]*: /  /'
else
  cat "$web_log"
  exit 1
fi
phase "nothing left behind"
left=$(ls -A "$scratch")
memory_after=$(ls -A /dev/shm 2>/dev/null | grep '^vel52-' || true)
memory_left=$(comm -13 <(echo "$memory_before") <(echo "$memory_after") | grep . || true)
if [ -n "$left" ] || [ -n "$memory_left" ]; then
  echo "the run left files behind:" >&2
  [ -z "$left" ] || sed "s|^|  $scratch/|" <<<"$left" >&2
  [ -z "$memory_left" ] || sed 's|^|  /dev/shm/|' <<<"$memory_left" >&2
  exit 1
fi
rmdir "$scratch"
phase ""
echo "== all phases: $((SECONDS - run_start)) s"

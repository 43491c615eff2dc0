#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the same
# tests under AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzz targets
# briefly on their seed corpora. Every test and fuzz target works in a directory it
# removes: the run gets a TMPDIR of its own, which must be empty at the end, and
# leaves nothing of its own in the memory file system either.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vel52-test-run-XXXXXX")
chmod 1777 "$scratch" # as /tmp is: tests that drop to an ordinary user work in it too
memory_before=$(ls -A /dev/shm 2>/dev/null | grep '^vel52-' || true)
export TMPDIR=$scratch TEMP=$scratch

echo "== build and test"
scripts/build.sh build -DVEL52_TESTS=ON
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test under ASan + UBSan"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVEL52_SANITIZE=ON -DVEL52_TESTS=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE nosan

echo "== fuzz targets on their seed corpora"
scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL52_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
scripts/fuzz.sh build-fuzz 20

echo "== nothing left behind"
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

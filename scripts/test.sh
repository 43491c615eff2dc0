#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the same
# tests under AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzz targets
# briefly on their seed corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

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

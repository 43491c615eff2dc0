#!/usr/bin/env bash
# Builds the Debian package from a build tree: scripts/package.sh [BUILD_DIR]
# writes BUILD_DIR/package/vel52_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake --build "$dir" -j "$(nproc)"
cpack --config "$dir/CPackConfig.cmake" -G DEB -B "$dir/package"

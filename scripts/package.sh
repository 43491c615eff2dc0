#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it:
#   scripts/package.sh [BUILD_DIR [cmake options...]]
# writes BUILD_DIR/package/vel52_<version>_amd64.deb (default BUILD_DIR: build).
#
# Installs what packaging needs (scripts/deps.sh --package: scdoc for the manual
# pages, dpkg-dev, lintian, desktop-file-utils), configures BUILD_DIR for the
# package (Debian's hardening flags, no sanitizers, no fuzzing; its other
# settings stay, the options given are added), builds what the package holds,
# and packs it with cpack. Then the package must pass `lintian --pedantic`
# (errors and warnings fail the script; it prints any tag) and the desktop entry
# desktop-file-validate. The maintainer: -DVEL52_MAINTAINER="Name <address>".
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
scripts/deps.sh --package
cmake -S . -B "$dir" -G Ninja -DVEL52_HARDENING=ON -DVEL52_SANITIZE=OFF -DVEL52_FUZZ=OFF "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target vel52-package-files
rm -f "$dir"/package/vel52_*.deb
cpack --config "$dir/CPackConfig.cmake" -G DEB -B "$dir/package"
deb=$(find "$dir/package" -maxdepth 1 -name 'vel52_*.deb')
echo "== lintian --pedantic $deb"
# lintian leaves files of its own in TMPDIR: it gets one that is removed. Root
# gets a note on standard error that lintian should not run as root.
lintian_tmp=$(mktemp -d "${TMPDIR:-/tmp}/vel52-lintian-XXXXXX")
trap 'rm -rf "$lintian_tmp"' EXIT
TMPDIR=$lintian_tmp lintian --pedantic --fail-on error,warning "$deb" \
  2> >(grep -v '^running with root privileges' >&2)
desktop-file-validate dist/vel52.desktop
echo "The package: $deb"

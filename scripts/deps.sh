#!/usr/bin/env bash
# Installs the Debian 12 packages VEL52 needs, if any is missing:
#   scripts/deps.sh            to build, run and test everything (scripts/test.sh)
#   scripts/deps.sh --run      only to build and run the program (scripts/run.sh)
#   scripts/deps.sh --package  to build and check the Debian package (scripts/package.sh)
set -euo pipefail
run_packages=(
  build-essential cmake ninja-build g++ pkg-config
  libsdl2-dev libpng-dev zlib1g-dev
  # the record database's client library (vel52-cli --serial-db, --log-db)
  libpq-dev
  console-setup-linux
)
# The manual pages (scdoc; man-db checks them), dpkg-buildflags and
# dpkg-shlibdeps, and the package's checks.
package_packages=(
  scdoc man-db dpkg-dev lintian desktop-file-utils
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool srecord imagemagick
  # a window manager and its remote, xwininfo, xprop and xmessage for the window tests
  openbox wmctrl x11-utils
  # the database server the record tests start for themselves (initdb, pg_ctl)
  postgresql-15
)
packages=("${run_packages[@]}")
case "${1:-}" in
  --run) ;;
  --package) packages+=("${package_packages[@]}") ;;
  *) packages+=("${package_packages[@]}" "${test_packages[@]}") ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian 12 packages VEL52 needs to build, run and test, if any is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build g++ pkg-config
  libsdl2-dev libpng-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  console-setup-linux
  scdoc man-db dpkg-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool srecord imagemagick
)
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

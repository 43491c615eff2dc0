#!/usr/bin/env bash
# Installs what building and running the program needs, builds the program, the
# programmer simulator and the help file (nothing else), and starts VEL52
# (arguments are passed on). scripts/test.sh installs and builds everything.
#
# Without VEL52_COM1 or VEL52_COM2 set, both ports lead to the bundled programmer
# simulator, so every operation can be tried at once without hardware; set one of
# them (for example VEL52_COM1=/dev/ttyUSB0) to use a real programmer. The program
# runs in the directory this script was started from: VEL52.CFG and the files you
# open and save are there.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh --run
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target vel52 vel52-sim helpfile
if [[ -z "${VEL52_COM1:-}" && -z "${VEL52_COM2:-}" ]]; then
  export VEL52_COM1=sim VEL52_COM2=sim
  echo "No VEL52_COM1/VEL52_COM2 set: COM1 and COM2 lead to the programmer simulator."
fi
cd "$here"
exec "$root/build/vel52" "$@"

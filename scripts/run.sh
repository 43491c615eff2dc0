#!/usr/bin/env bash
# Installs what building and running the program needs, builds the program, the
# command-line programmer, the programmer simulator and the help file (nothing
# else) into build/, and starts VEL52 (arguments are passed on). scripts/test.sh
# installs and builds everything.
#
# The build uses every core; VEL52_JOBS=N uses N (VEL52_JOBS=2 scripts/run.sh).
#
# A port without a device (neither VEL52_COMn nor a device chosen in the program's
# Settings > Serial line, kept in ~/.config/vel52/ports.conf) leads to the bundled
# programmer simulator, so every operation can be tried at once without hardware;
# choose the adapter in the program, or set VEL52_COM1=/dev/ttyUSB0, to use a real
# programmer. The program
# runs in the directory this script was started from: VEL52.CFG and the files you
# open and save are there.
set -euo pipefail
jobs=${VEL52_JOBS:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "VEL52_JOBS must be a number of build jobs, 1 or more (it is \"$jobs\")" >&2
  exit 1
fi
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh --run
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs" --target vel52 vel52-cli vel52-sim helpfile
echo "The programs are in build/: vel52, vel52-cli, vel52-sim"
ports_file=${XDG_CONFIG_HOME:-$HOME/.config}/vel52/ports.conf
chosen() { [[ -f "$ports_file" ]] && grep -Eiq "^[[:space:]]*$1[[:space:]]*=[[:space:]]*[^[:space:]]" "$ports_file"; }
if [[ -z "${VEL52_COM1:-}" && -z "${VEL52_COM2:-}" ]]; then
  for port in COM1 COM2; do
    if ! chosen "$port"; then
      export "VEL52_$port=sim"
      echo "$port has no device: it leads to the programmer simulator."
    fi
  done
fi
cd "$here"
exec "$root/build/vel52" "$@"

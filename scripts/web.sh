#!/usr/bin/env bash
# The browser edition: builds it into build-web/ and serves the page on the
# loopback address until Ctrl-C or SIGTERM.
#   scripts/web.sh [--port N] [--bind ADDRESS] [--build-only] [--dir DIR] [--host BUILD]
# Default http://127.0.0.1:8052/. The first start builds everything; later starts
# build only what changed. The resource and help files come from a native build
# of the tools in DIR/host (the same files the native program carries), or from
# the native build tree --host names, which must hold them (scripts/test.sh
# passes its own build).
set -euo pipefail
cd "$(dirname "$0")/.."
port=8052
bind=127.0.0.1
build_only=0
dir=build-web
host=
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --bind) bind=$2; shift 2 ;;
    --build-only) build_only=1; shift ;;
    --dir) dir=$2; shift 2 ;;
    --host) host=$(realpath "$2"); shift 2 ;;
    *) echo "usage: scripts/web.sh [--port N] [--bind ADDRESS] [--build-only] [--dir DIR] [--host BUILD]" >&2; exit 2 ;;
  esac
done
scripts/deps.sh --web
# emscripten's optimiser needs acorn, which Debian keeps under /usr/share/nodejs:
# a node that is not Debian's own finds it only so.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The system libraries emscripten builds at its first use go to its cache, which
# only root may write under /usr/share: anyone else gets one in the build tree.
if [ ! -w /usr/share/emscripten/cache ] && [ -z "${EM_CACHE:-}" ]; then
  export EM_CACHE=$PWD/$dir/emscripten-cache
fi
jobs=$(nproc)
if [ -z "$host" ]; then
  host=$PWD/$dir/host
  cmake -S . -B "$host" -G Ninja -DVEL52_TESTS=OFF -DVEL52_HARDENING=OFF >/dev/null
  cmake --build "$host" -j "$jobs" --target vel52_resources helpfile
elif [ ! -f "$host/VEL52.RES" ] || [ ! -f "$host/vel52.HLP" ]; then
  echo "$host holds no VEL52.RES and vel52.HLP: build it first" >&2
  exit 2
fi
if [ ! -f "$dir/build.ninja" ]; then
  emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL52_HARDENING=OFF \
    -DVEL52_TESTS=OFF -DVEL52_HOST_BUILD="$host" >/dev/null
else
  cmake -S . -B "$dir" -DVEL52_HOST_BUILD="$host" >/dev/null
fi
cmake --build "$dir" -j "$jobs" --target vel52
[ "$build_only" = 1 ] && exit 0
exec python3 web/serve.py "$dir" --port "$port" --bind "$bind"

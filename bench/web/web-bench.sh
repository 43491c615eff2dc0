#!/usr/bin/env bash
# The browser edition's figures: bench/web/web-bench.sh [WEB_BUILD]
# (default build-web, made by scripts/web.sh --build-only). The page is served on
# loopback and loaded in Debian's chromium, headless; see web-bench.js for what
# is measured. Everything runs in a scratch directory removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
web=${1:-$root/build-web}
[ -f "$web/vel52.js" ] || { echo "no page in $web: scripts/web.sh --build-only" >&2; exit 1; }
modules=$("$root/tests/web/node-modules.sh" "$web")
work=$(mktemp -d "${TMPDIR:-/tmp}/vel52-web-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
TMPDIR=$work NODE_PATH=$modules node "$here/web-bench.js" --page "$web" --server "$root/web/serve.py"

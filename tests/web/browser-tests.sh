#!/usr/bin/env bash
# The browser tests: tests/web/browser-tests.sh WEB_BUILD NATIVE_SCREEN_PROGRAM
# Installs puppeteer-core from the lock file (node-modules.sh), makes
# the native program's screens the page must match, and runs browser-tests.js, which serves the page on
# loopback and drives Debian's chromium. Everything it makes is in one scratch
# directory, removed at the end; the server and the browser end with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$1
native_screen=$2
if [ ! -f "$web/vel52.js" ]; then
  echo "no page in $web: build it with scripts/web.sh --build-only" >&2
  exit 1
fi
if [ ! -x /usr/bin/chromium ]; then
  echo "SKIPPED: /usr/bin/chromium is not installed (scripts/deps.sh --web-test)"
  exit 77
fi
modules=$("$here/node-modules.sh" "$web")
work=$(mktemp -d "${TMPDIR:-/tmp}/vel52-browser-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The first screen; after the warning, COM1 in the serial line dialog and F1 (the
# help); after them, Alt-F and the keypad's Down (the File menu, its second item).
"$native_screen" "$work/first-screen.png"
"$native_screen" "$work/help.png" 1C0D 4800 1C0D 3B00
"$native_screen" "$work/menu.png" 1C0D 4800 1C0D 2100 5000
# After the first start's keys, a click on Processor in the menu bar.
"$native_screen" "$work/click.png" 1C0D 4800 1C0D click:150,10
TMPDIR=$work NODE_PATH=$modules node "$here/browser-tests.js" \
  --page "$web" --references "$work" --server "$here/../../web/serve.py"

#!/usr/bin/env bash
# The browser drivers' node modules (puppeteer-core), installed from the lock file
# beside this script into WEB_BUILD/web-tests once, again when the lock file
# changed: tests/web/node-modules.sh WEB_BUILD prints their folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
modules=$1/web-tests
if [ ! -d "$modules/node_modules/puppeteer-core" ] || ! cmp -s "$here/package-lock.json" "$modules/package-lock.json"; then
  mkdir -p "$modules"
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
echo "$modules/node_modules"

#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds on its seed corpus:
# scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
seconds=${2:-20}
shopt -s nullglob
ran=0
for target in "$dir"/fuzz-*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz-}
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "-- $name"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
  ran=$((ran + 1))
done
echo "fuzz targets run: $ran"

#!/usr/bin/env bash
# Builds the kiosk and runs every benchmark (build/bench/*/bench_*), each printing its
# measurements; the figures they end with ("scan: ...", "thumbs: ...") are repeated last,
# one line per figure, in a fixed order.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for bench in "$top"/build/bench/*/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" 2>&1 | tee -a "$log"
done
echo "== figures"
for figure in scan scan-card thumbs thumbs-heic editor idle idle-cage memory ticket; do
  grep -E "^$figure: " "$log" || true
done

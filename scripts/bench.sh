#!/usr/bin/env bash
# Builds the kiosk and runs the benchmarks (build/bench/*/bench_*), each printing its
# measurements and ending with its figure lines ("thumbs: ...", "editor: ..."); the figure
# lines are repeated last, in the order of the benchmarks below. docs/benchmarks.md says what
# each one measures and how. One line per benchmark: its program, then the figures it prints.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
figures=()
run() {
  local bench=$1; shift
  figures+=("$@")
  echo "== $bench"
  "$top/build/bench/$bench" 2>&1 | tee -a "$log" || echo "$bench failed" | tee -a "$log"
}
run scan/bench_scan scan-card
run thumbs/bench_thumbs thumbs thumbs-large
run heic/bench_heic thumbs-heic
run editor/bench_editor editor
run memory/bench_memory memory
run idle/bench_idle idle
run idle/bench_idle_cage idle-cage
run ticket/bench_ticket ticket
echo "== figures"
for figure in "${figures[@]}"; do
  grep -E "^$figure: " "$log" || true
done

#!/usr/bin/env bash
# Stops the private schedulers that the setup started.
set -euo pipefail
for dir in /run/kiosk-cups/printer /run/kiosk-cups/empty; do
  if [ -f "$dir/pid" ]; then
    kill "$(cat "$dir/pid")" 2>/dev/null || true
    rm -f "$dir/pid"
  fi
done

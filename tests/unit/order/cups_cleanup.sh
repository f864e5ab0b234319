#!/usr/bin/env bash
# Stops the private schedulers that the setup started (by their recorded ids, and only if
# that id is still one of them).
set -euo pipefail
for dir in /run/kiosk-cups/printer /run/kiosk-cups/empty; do
  [ -f "$dir/pid" ] || continue
  pid=$(cat "$dir/pid")
  if tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q "cupsd -f -c $dir/cupsd.conf"; then
    kill "$pid"
  fi
  rm -f "$dir/pid"
done

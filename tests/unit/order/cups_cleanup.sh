#!/usr/bin/env bash
# Stops the private schedulers that the setup started (by their recorded ids, and only if
# that id is still one of them).
set -euo pipefail
top=${KIOSK_CUPS:-/run/kiosk-cups}
for dir in "$top/printer" "$top/empty"; do
  [ -f "$dir/pid" ] || continue
  pid=$(cat "$dir/pid")
  if tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q "cupsd -f -c $dir/cupsd.conf"; then
    kill "$pid"
  fi
  rm -f "$dir/pid"
done

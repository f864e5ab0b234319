#!/usr/bin/env bash
# Stops the empty scheduler the setup started. The system's CUPS and its queue stay: other
# tests and the kiosk itself may use them.
set -euo pipefail
empty=/run/kiosk-cups-empty
if [ -f "$empty/pid" ]; then
  kill "$(cat "$empty/pid")" 2>/dev/null || true
  rm -f "$empty/pid"
fi

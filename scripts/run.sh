#!/usr/bin/env bash
# Installs what is missing, builds, lays the demo kiosk out in build/demo-kiosk and starts it
# there. With a display the kiosk takes the whole screen and the sample card arrives about
# eight seconds later (scripts/card.sh takes it out and puts it back). Without a display the
# kiosk runs on a virtual one and plays one whole visit by itself (demo/visit.sh). With
# --cage that visit is played in the terminal's session: the kiosk in cage as an unprivileged
# user, cage drawing into a window of the virtual screen.
#
#   bash scripts/run.sh [--cage]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cage=()
case "${1:-}" in
  "") ;;
  --cage) cage=(--cage) ;;
  *) echo "usage: bash scripts/run.sh [--cage]" >&2; exit 2 ;;
esac
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"

# The demo's prices are written with a point; file names on a card are UTF-8. The demo folder
# is the demo's: its Config.ini and pictures follow the sources, its orders stay.
export LC_ALL=C.UTF-8
kiosk=$(bash "$top/demo/layout.sh" "$top/build/demo-kiosk" --replace)
bash "$top/scripts/card.sh" out "$kiosk" >/dev/null
[ -n "$(ls -A "$kiosk/card-tray" 2>/dev/null)" ] || "$top/build/demo/kiosk_samplecard" "$kiosk/card-tray" >/dev/null

started=()
cleanup() { for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

# A stand-in for the ticket printer: each ticket copied to the port is appended to
# printer/printed.txt and the port is free again for the next one.
spool() {
  local port="$kiosk/printer/port"
  while sleep 1; do
    if [ -f "$port" ] && [ -n "$(find "$port" ! -newermt '-2 seconds' 2>/dev/null)" ]; then
      { cat "$port"; printf '\r\n'; } >>"$kiosk/printer/printed.txt" && rm -f "$port"
    fi
  done
}
spool &
started+=($!)

# Photos from phones: the upload service the start page's QR code points at.
(cd "$kiosk" && exec ./kiosk-upload .) &
started+=($!)

if [ ${#cage[@]} = 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  (sleep 8 && bash "$top/scripts/card.sh" in "$kiosk") &
  started+=($!)
  cat <<INFO
Demo kiosk in $kiosk
  take the card out:   bash scripts/card.sh out
  put it back:         bash scripts/card.sh in
  end the kiosk:       bash scripts/card.sh out; bash scripts/card.sh exit
  orders and tickets:  $kiosk/Orders/<client number>/
  printed tickets:     $kiosk/printer/printed.txt
INFO
  status=0
  (cd "$kiosk" && ./kiosk) || status=$?
  exit "$status"
fi
bash "$top/demo/visit.sh" "${cage[@]}" "$kiosk"

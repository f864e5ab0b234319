#!/usr/bin/env bash
# Plays one customer visit on a laid-out demo kiosk on a virtual display, by itself: the card
# goes in, a client number is typed, two photos go into the basket, the basket is reviewed and
# the order finished, the end screen shows, the card comes out. A screenshot of each screen
# lands in KIOSK_DIR/screenshots.
#
#   demo/visit.sh KIOSK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
kiosk=$(cd "${1:?usage: demo/visit.sh KIOSK_DIR}" && pwd)
shots="$kiosk/screenshots"
client=2712
rm -rf "$shots"
mkdir -p "$shots"

work=$(mktemp -d)
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual 1024 x 768 screen, the kiosk's own size; the server picks a free display number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
started+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "visit: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

(cd "$kiosk" && exec ./kiosk) >"$kiosk/kiosk.log" 2>&1 &
kiosk_pid=$!
started+=("$kiosk_pid")

alive() { kill -0 "$kiosk_pid" 2>/dev/null; }
shot() { import -window root "$shots/$1.png"; echo "  $1"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }

# The kiosk's layout on a 1024 x 768 screen: forms at their design positions, bottom panels
# moved down by the 15 pixels the screen has beyond the design's 753.
key_client() { # digit or "ok"/"clear" on the client number keypad at (368, 280), 88 x 86 cells
  local c r
  case "$1" in ok) c=2 r=0 ;; clear) c=0 r=0 ;; 0) c=1 r=0 ;; *) c=$(( ($1 - 1) % 3 )) r=$(( ($1 - 1) / 3 + 1 )) ;; esac
  click $((368 + 88 * c + 44)) $((280 + 345 - 86 * r - 43)) 0.3
}
key_editor() { # digit or "clear" on the editor's keypad at (696, 104), 85 x 84 cells
  local c r
  case "$1" in clear) c=0 r=0 ;; 0) c=1 r=0 ;; *) c=$(( ($1 - 1) % 3 )) r=$(( ($1 - 1) / 3 + 1 )) ;; esac
  click $((696 + 85 * c + 42)) $((104 + 337 - 84 * r - 42)) 0.3
}
type_client() { local i; for ((i = 0; i < ${#1}; i++)); do key_client "${1:i:1}"; done; }
cell() { click $((10 + 190 * $1 + 90)) 70 "${2:-2}"; } # thumbnail k of the top row

echo "Screenshots:"
sleep 6
alive || { echo "visit: the kiosk ended at start-up; see $kiosk/kiosk.log" >&2; exit 1; }
shot 01-start
bash "$top/scripts/card.sh" in "$kiosk" >/dev/null
sleep 5
shot 02-client-number
type_client "$client"
shot 03-client-number-typed
key_client ok
sleep 4
shot 04-photos
cell 0
shot 05-editor
click 552 692                           # format 10x15
key_editor 2
sleep 0.5
shot 06-editor-two-copies
click 740 692 2                         # into the basket
cell 1
click 552 612                           # format 15x21
key_editor 1
sleep 0.5
click 740 692 2
shot 07-photos-with-basket
click 120 691 3                         # my basket
shot 08-order-review
click 308 687 3                         # finish
shot 09-end
bash "$top/scripts/card.sh" out "$kiosk" >/dev/null
sleep 4
shot 10-start-again

alive || { echo "visit: the kiosk ended during the visit; see $kiosk/kiosk.log" >&2; exit 1; }
order="$kiosk/Orders/$client"
cat <<INFO
Screenshots:  $shots
Order folder: $order
Ticket:       $order/ticket.txt (code page 1251)
Kiosk output: $kiosk/kiosk.log
INFO

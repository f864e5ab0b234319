#!/usr/bin/env bash
# Plays one customer visit on a laid-out demo kiosk on a virtual display, by itself: the card
# goes in, a client number is typed, two photos go into the basket, the basket is reviewed and
# the order finished, the end screen shows, the card comes out. A screenshot of each screen
# lands in KIOSK_DIR/screenshots. The client number is the first from 2712 up that no earlier
# visit took, so the visit can be played again and again on one kiosk folder. The screen is
# 1024 x 768, the kiosk's design size, unless another size is given: the kiosk then draws
# itself scaled to fit, and the clicks and checks follow it.
#
# With --cage the kiosk runs as in the terminal's session: in the cage compositor, drawing on
# its x11 backend into a window over the whole virtual screen, with a clean environment, as an
# unprivileged user (as root: the user kiosk-session, made if missing, who is given the order
# and printer folders; else the caller). The clicks reach it through cage.
#
#   demo/visit.sh [--cage] KIOSK_DIR [WIDTHxHEIGHT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
usage="usage: demo/visit.sh [--cage] KIOSK_DIR [WIDTHxHEIGHT]"
cage=0
if [ "${1:-}" = --cage ]; then cage=1; shift; fi
kiosk=$(cd "${1:?$usage}" && pwd)
size=${2:-1024x768}
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "visit: $size is not WIDTHxHEIGHT" >&2; exit 2; }
width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
shots="$kiosk/screenshots"
client=2712
while [ -e "$kiosk/Orders/$client" ]; do client=$((client + 1)); done
rm -rf "$shots"
mkdir -p "$shots"

work=$(mktemp -d)
started=()
session=""
cleanup() {
  # The session's group: cage, the kiosk and its web engine processes.
  if [ -n "$session" ]; then
    kill -- "-$session" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$session" 2>/dev/null || break; sleep 0.1; done
    kill -9 -- "-$session" 2>/dev/null || true
  fi
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual screen of that size; the server picks a free display number. A server that
# announced its number but takes no client (two servers racing for one number, under load)
# is replaced by a new one.
for _ in 1 2 3; do
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  started+=("$xvfb")
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || continue
  export DISPLAY=":$(head -n1 "$work/display")"
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill "$xvfb" 2>/dev/null || true
  unset DISPLAY
done
[ -n "${DISPLAY:-}" ] || { echo "visit: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

# The kiosk in cage as an unprivileged user, its environment only what a unit gives it.
start_in_cage() {
  local user run=() window
  mkdir -p "$work/runtime" "$work/home"
  chmod 711 "$work"
  chmod 700 "$work/runtime"
  if [ "$(id -u)" = 0 ]; then
    user=kiosk-session
    id -u "$user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    chown "$user:" "$work/runtime" "$work/home"
    chown -R "$user:" "$kiosk/Orders" "$kiosk/printer"
    runuser -u "$user" -- test -x "$kiosk/kiosk" ||
      { echo "visit: $user cannot reach $kiosk/kiosk (a folder on the way is closed to others)" >&2; exit 1; }
    run=(runuser -u "$user" --)
  fi
  (cd "$kiosk" && exec setsid "${run[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$DISPLAY" WLR_BACKENDS=x11 WLR_RENDERER=pixman \
    QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland LC_ALL=C.UTF-8 cage -d -- "$kiosk/kiosk") \
    >"$kiosk/kiosk.log" 2>&1 &
  kiosk_pid=$!
  session=$kiosk_pid
  disown
  # Cage opens its window at 1024 x 768: stretched over the screen, the kiosk fits itself to it.
  for _ in $(seq 200); do
    window=$(xwininfo -root -children | awk '/^ +0x/ {print $1; exit}')
    [ -n "$window" ] && break
    kill -0 "$kiosk_pid" 2>/dev/null || { echo "visit: cage ended; see $kiosk/kiosk.log" >&2; exit 1; }
    sleep 0.05
  done
  [ -n "$window" ] || { echo "visit: cage opened no window; see $kiosk/kiosk.log" >&2; exit 1; }
  xdotool windowsize "$window" "$width" "$height"
}

if [ "$cage" = 1 ]; then
  start_in_cage
else
  (cd "$kiosk" && exec ./kiosk) >"$kiosk/kiosk.log" 2>&1 &
  kiosk_pid=$!
  started+=("$kiosk_pid")
fi

# The screen pixel of a design position X Y: the largest factor that fits, centred.
at() {
  awk -v w="$width" -v h="$height" -v x="$1" -v y="$2" 'BEGIN {
    s = w / 1024; if (h / 768 < s) s = h / 768
    printf "%d %d\n", int((w - int(1024 * s + 0.5)) / 2) + int(x * s + 0.5), int((h - int(768 * s + 0.5)) / 2) + int(y * s + 0.5)
  }'
}
alive() { kill -0 "$kiosk_pid" 2>/dev/null; }
shot() { import -window root "$shots/$1.png"; echo "  $1"; }
click() { local p; read -r -a p <<<"$(at "$1" "$2")"; xdotool mousemove "${p[0]}" "${p[1]}" click 1; sleep "${3:-0.3}"; }

# Waits until the skin picture FILE shows at its box (X, Y): the pixel at the picture's probe
# point (Images/skin.txt) has the picture's colour there. Then saves the screenshot NAME, if any.
wait_for() {
  local file=$1 x=$2 y=$3 name=$4 probe px py colour seen p
  probe=$(grep "^$file " "$kiosk/Images/skin.txt") || { echo "visit: $file is not in the skin" >&2; exit 1; }
  read -r _ _ _ px py colour <<<"$probe"
  read -r -a p <<<"$(at $((x + px)) $((y + py)))"
  for _ in $(seq 100); do
    alive || { echo "visit: the kiosk ended; see $kiosk/kiosk.log" >&2; exit 1; }
    import -window root "$work/screen.png"
    seen=$(convert "$work/screen.png" -crop "1x1+${p[0]}+${p[1]}" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}')
    if [ "${seen,,}" = "#$colour" ]; then
      if [ -n "$name" ]; then cp "$work/screen.png" "$shots/$name.png"; echo "  $name"; fi
      return 0
    fi
    sleep 0.2
  done
  echo "visit: $file did not show at $x,$y for ${name:-the next step}; see $shots/failed.png" >&2
  cp "$work/screen.png" "$shots/failed.png"
  exit 1
}
# The start page: neither the black of an empty screen nor the white of a form.
wait_start() {
  local seen p
  read -r -a p <<<"$(at 4 4)"
  for _ in $(seq 150); do
    alive || { echo "visit: the kiosk ended; see $kiosk/kiosk.log" >&2; exit 1; }
    import -window root "$work/screen.png"
    seen=$(convert "$work/screen.png" -crop "1x1+${p[0]}+${p[1]}" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}')
    if [ "$seen" != "#000000" ] && [ "$seen" != "#FFFFFF" ]; then
      cp "$work/screen.png" "$shots/$1.png"
      echo "  $1"
      return 0
    fi
    sleep 0.2
  done
  echo "visit: the start page did not show" >&2
  exit 1
}

# The kiosk's design layout: forms at their design positions, the bottom panels of the
# browser and the review moved down with the bottom edge.
browser_panel=$((768 - 153))
review_panel=$((768 - 169))
key_client() { # digit or "ok" on the client number keypad at (368, 280), 88 x 86 cells
  local c r
  case "$1" in ok) c=2 r=0 ;; 0) c=1 r=0 ;; *) c=$(( ($1 - 1) % 3 )) r=$(( ($1 - 1) / 3 + 1 )) ;; esac
  click $((368 + 88 * c + 44)) $((280 + 345 - 86 * r - 43))
}
key_editor() { # digit on the editor's keypad at (696, 104), 85 x 84 cells
  local c r
  case "$1" in 0) c=1 r=0 ;; *) c=$(( ($1 - 1) % 3 )) r=$(( ($1 - 1) / 3 + 1 )) ;; esac
  click $((696 + 85 * c + 42)) $((104 + 337 - 84 * r - 42))
}
type_client() { local i; for ((i = 0; i < ${#1}; i++)); do key_client "${1:i:1}"; done; }
cell() { click $((10 + 190 * $1 + 90)) 70; } # thumbnail k of the top row

echo "Screenshots:"
wait_start 01-start
sleep 3.5 # the start screen becomes current at the first media poll
bash "$top/scripts/card.sh" in "$kiosk" >/dev/null
wait_for taborder.png 360 168 02-client-number
type_client "$client"
shot 03-client-number-typed
key_client ok
wait_for tabsumm.png 248 $((browser_panel + 32)) ""
sleep 1 # the page fills in
shot 04-photos
cell 0
wait_for tabcount.bmp 688 0 05-editor
click 552 692                           # format 10x15
key_editor 2
wait_for inalbum.png 640 648 06-editor-two-copies
click 740 692                           # into the basket
wait_for myalbum.png 8 $((browser_panel + 32)) 07-photos-with-basket
cell 1
wait_for tabcount.bmp 688 0 ""
click 552 612                           # format 15x21
key_editor 1
wait_for checkyes.png 424 592 08-editor-second-photo
click 740 692
wait_for myalbum.png 8 $((browser_panel + 32)) 09-photos-two-items
click 120 $((browser_panel + 32 + 44)) # my basket
wait_for finish.png 192 $((review_panel + 48)) ""
sleep 1
shot 10-order-review
click 308 $((review_panel + 48 + 40))   # finish
wait_for tabsumm.png 328 464 11-end
bash "$top/scripts/card.sh" out "$kiosk" >/dev/null
sleep 4
wait_start 12-start-again

alive || { echo "visit: the kiosk ended during the visit; see $kiosk/kiosk.log" >&2; exit 1; }
order="$kiosk/Orders/$client"
for f in Order.txt ticket.txt; do
  [ -s "$order/$f" ] || { echo "visit: the order folder $order has no $f; see $kiosk/kiosk.log" >&2; exit 1; }
done
cat <<INFO
Screenshot folder: $shots
Order folder:      $order
Ticket:            $order/ticket.txt (code page 1251)
Kiosk output:      $kiosk/kiosk.log
INFO

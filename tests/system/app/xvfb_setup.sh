#!/usr/bin/env bash
# Test fixture: a virtual display of the kiosk's size. Xvfb picks a free display number and
# reports it; the number goes into the state folder for the tests, the pid for the cleanup.
# A server that announced its number but takes no client (two servers racing for one number,
# under load) is replaced by a new one.
set -euo pipefail
state=$1
mkdir -p "$state"
for _ in 1 2 3; do
  rm -f "$state/display" "$state/pid"
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display" >/dev/null 2>&1 < /dev/null &
  echo $! > "$state/pid"
  for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    sleep 0.1
  done
  if [ -s "$state/display" ] && DISPLAY=":$(head -n1 "$state/display")" xdotool getdisplaygeometry >/dev/null 2>&1; then
    exit 0
  fi
  kill "$(cat "$state/pid")" 2>/dev/null || true
done
echo "xvfb fixture: the display did not come up" >&2
exit 1

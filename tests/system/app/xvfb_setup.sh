#!/usr/bin/env bash
# Test fixture: a virtual display of the kiosk's size. Xvfb picks a free display number and
# reports it; the number goes into the state folder for the tests, the pid for the cleanup.
set -euo pipefail
state=$1
mkdir -p "$state"
rm -f "$state/display" "$state/pid"
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display" >/dev/null 2>&1 < /dev/null &
echo $! > "$state/pid"
for _ in $(seq 100); do
  [ -s "$state/display" ] && exit 0
  sleep 0.1
done
echo "xvfb fixture: the display did not come up" >&2
exit 1

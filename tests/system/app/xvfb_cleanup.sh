#!/usr/bin/env bash
# Ends the fixture's Xvfb, and only that one.
state=$1
[ -s "$state/pid" ] && kill "$(cat "$state/pid")" 2>/dev/null
rm -f "$state/display" "$state/pid"
exit 0

#!/usr/bin/env bash
# Leaves no share behind below $1: every mount there is detached, every process whose id a
# test wrote there is ended, the folder removed. Run before and after the share tests, so
# that a test that died (a crash, a timeout) leaves nothing to the next run.
set -u
base=$1
[ -d "$base" ] || exit 0
awk -v base="$base/" 'index($2, base) == 1 { print $2 }' /proc/mounts | sort -r | while read -r point; do
  umount -l "$point" 2>/dev/null || fusermount -uz "$point" 2>/dev/null || true
done
for pidfile in "$base"/*/*.pid; do
  [ -f "$pidfile" ] || continue
  pid=$(cat "$pidfile")
  [ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null
done
rm -rf "$base"
exit 0

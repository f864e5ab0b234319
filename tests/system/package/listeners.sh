#!/bin/bash
# Starts every service a boot of the Debian root ROOT would start, each as its unit's
# ExecStart says, in a network namespace of their own, and prints one line per socket they
# then listen on besides this machine's own addresses (127.0.0.0/8, ::1):
#
#   listeners.sh ROOT            udp 0.0.0.0:5353 avahi-daemon
#
# and, first, every socket unit that boot would enable listening on a network address.
# Run as root; nothing it starts sees the real network or outlives it.
set -euo pipefail
root=$(cd "$1" && pwd)

# Units a boot starts: those the targets on the way to graphical.target want.
wanted_units() {
  local dir target
  for dir in "$root/etc/systemd/system" "$root/lib/systemd/system" "$root/usr/lib/systemd/system"; do
    for target in sysinit basic sockets timers multi-user graphical default remote-fs; do
      [ -d "$dir/$target.target.wants" ] && ls "$dir/$target.target.wants"
    done
  done 2>/dev/null | sort -u
}

unit_file() {
  local dir
  for dir in "$root/etc/systemd/system" "$root/lib/systemd/system" "$root/usr/lib/systemd/system"; do
    [ -f "$dir/$1" ] && { echo "$dir/$1"; return; }
  done
}

mapfile -t units < <(wanted_units)
commands=()
for unit in "${units[@]}"; do
  file=$(unit_file "$unit")
  [ -n "$file" ] || continue
  case $unit in
    *.socket)
      # Sockets systemd would open itself: a path or an abstract name stays on this machine.
      sed -n 's/^Listen\(Stream\|Datagram\|SequentialPacket\)=//p' "$file" | while read -r address; do
        case $address in /*|@*|'') ;; *) echo "socket-unit $address $unit" ;; esac
      done ;;
    *.service)
      grep -q '^Type=oneshot' "$file" && continue
      # udev listens on the kernel's netlink only; started outside its own system it would
      # act on this machine's devices.
      [ "$unit" = systemd-udevd.service ] && continue
      start=$(sed -n 's/^ExecStart=[-@+!:]*//p' "$file" | head -n 1)
      [ -n "$start" ] && commands+=("$start") ;;
  esac
done

# Each daemon in the background, a few seconds to settle, then the namespace's sockets and
# which program holds each.
listen_table() {
  unshare --net --pid --fork --mount-proc --kill-child bash -c '
    ip link set lo up
    chroot "$0" /bin/sh -c '\''for c in "$@"; do (exec $c >/dev/null 2>&1 </dev/null &); done; sleep 4'\'' "$0" "$@"
    for p in tcp tcp6 udp udp6; do sed "1d;s/^/$p /" /proc/net/$p; done
    for pid in /proc/[0-9]*; do
      for fd in "$pid"/fd/*; do
        link=$(readlink "$fd" 2>/dev/null) || continue
        case $link in socket:*) inode=${link#socket:[}; echo "inode ${inode%]} $(cat "$pid/comm")" ;; esac
      done
    done' "$root" "${commands[@]}"
}

declare -A holder
sockets=()
while read -r -a f; do
  if [ "${f[0]}" = inode ]; then holder[${f[1]}]=${f[2]}; continue; fi
  proto=${f[0]} local=${f[2]} state=${f[4]} inode=${f[10]}
  # Listening TCP (0A) and unconnected UDP (07) sockets only.
  case $proto:$state in tcp*:0A|udp*:07) ;; *) continue ;; esac
  ip=${local%:*}; port=$((16#${local#*:}))
  if [ ${#ip} -eq 8 ]; then
    [ "${ip:6:2}" = 7F ] && continue                                   # 127.0.0.0/8
    address=$((16#${ip:6:2})).$((16#${ip:4:2})).$((16#${ip:2:2})).$((16#${ip:0:2}))
  else
    [ "$ip" = 00000000000000000000000001000000 ] && continue           # ::1
    address="[$ip]"
  fi
  sockets+=("$proto $address:$port $inode")
done < <(listen_table)
echo "started: ${commands[*]}" >&2
for s in "${sockets[@]}"; do
  set -- $s
  echo "$1 $2 ${holder[$3]:-?}"
done

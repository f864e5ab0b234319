#!/bin/bash
# A fresh Debian 12 root for the package test, as a shop's new terminal has it:
#
#   fresh-root.sh make ROOT      unpack a minimal Debian 12 into ROOT, ready for apt
#   fresh-root.sh release ROOT   unmount what make mounted and remove ROOT
#
# The root is bootstrapped from the mirror this machine's apt uses once and kept as a tarball
# under /var/cache/photo-kiosk-tests, with the packages apt downloads into it, so that later
# runs download nothing they had. Run as root, one at a time (the caller holds the cache's lock).
set -euo pipefail
cache=/var/cache/photo-kiosk-tests
suite=bookworm

# The Debian mirror and security mirror of this machine's apt sources (one-line or deb822).
mirror_of() {
  local suite=$1 fallback=$2 found
  found=$(sed -n "s|^deb \(\[[^]]*\] \)\{0,1\}\([a-z]*://[^ ]*\) $suite .*|\2|p" /etc/apt/sources.list 2>/dev/null | head -n 1)
  [ -n "$found" ] || found=$(awk -v suite="$suite" '
      /^URIs:/ { uri = $2 } /^$/ { uri = "" }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite && uri != "") { print uri; exit } }' \
      /etc/apt/sources.list.d/*.sources 2>/dev/null)
  echo "${found:-$fallback}"
}

make_root() {
  local root=$1 mirror security tarball
  mirror=$(mirror_of $suite http://deb.debian.org/debian)
  security=$(mirror_of $suite-security http://deb.debian.org/debian-security)
  tarball=$cache/$suite-minbase-$(printf '%s' "$mirror" | sha256sum | cut -c 1-12).tar
  mkdir -p "$cache/archives/partial"
  if [ ! -s "$tarball" ]; then
    local fresh
    fresh=$(mktemp -d "$cache/bootstrap.XXXXXX")
    chmod 0755 "$fresh"
    echo "fresh-root: bootstrapping $suite from $mirror (once; kept in $tarball)" >&2
    if ! debootstrap --variant=minbase "$suite" "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1; then
      tail -n 20 "$cache/debootstrap.log" >&2
      rm -rf "$fresh"
      exit 1
    fi
    rm -f "$fresh"/var/cache/apt/archives/*.deb
    tar -C "$fresh" -cf "$tarball.new" . && mv "$tarball.new" "$tarball"
    rm -rf "$fresh"
  fi
  mkdir -p "$root"
  tar -C "$root" -xf "$tarball"
  chmod 0755 "$root"
  cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
SOURCES
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  # A /dev of its own: nothing done in the root reaches this machine's devices.
  mount -t tmpfs -o mode=0755,nosuid dev "$root/dev"
  for node in null zero full random urandom tty; do cp -a "/dev/$node" "$root/dev/"; done
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mount --bind "$cache/archives" "$root/var/cache/apt/archives"
  chroot "$root" apt-get -q update >"$root/tmp/apt-update.log" 2>&1 || { cat "$root/tmp/apt-update.log" >&2; exit 1; }
}

release_root() {
  local root mounted
  root=$(cd "$1" && pwd)
  # Deepest first; a busy one is detached lazily.
  for mounted in $(awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount "$mounted" 2>/dev/null || umount -l "$mounted"
  done
  if awk -v root="$root" '$2 == root || index($2, root "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    echo "fresh-root: $root still has mounts; left in place" >&2
    exit 1
  fi
  rm -rf "$root"
}

case ${1:-} in
  make) make_root "$2" ;;
  release) release_root "$2" ;;
  *) echo "usage: fresh-root.sh make|release ROOT" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Builds the Debian package photo-kiosk_<version>_amd64.deb into build/ and checks it with
# lintian. The sources are copied to build/package/ first, so that the tree stays clean and
# a second run only rebuilds what changed. JOBS sets the build jobs (default: all cores).
# Installs what the build needs first (through sudo when not root), as run.sh and test.sh do.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh" build package
work="$top/build/package"
src="$work/photo-kiosk"
mkdir -p "$src"

# Copied with their times, so that the package's own build tree sees unchanged files as such.
tar -C "$top" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$src" -xpf -
rm -f "$work"/photo-kiosk_*

cd "$src"
# Forgets the steps done last time (else debhelper skips the build) but keeps its build tree:
# no pre-clean, so that only what changed is compiled again.
dh_clean
DEB_BUILD_OPTIONS="nocheck parallel=${JOBS:-$(nproc)}" dpkg-buildpackage -b -nc -us -uc >"$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log" >&2
  echo "package: dpkg-buildpackage failed; the whole log is $work/build.log" >&2
  exit 1
}
deb=$(ls "$work"/photo-kiosk_*_amd64.deb)
rm -f "$top"/build/photo-kiosk_*_amd64.deb
cp "$deb" "$top/build/"
deb="$top/build/${deb##*/}"

# Errors fail the build; warnings are shown.
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" >&2 || {
  echo "package: lintian reports errors in $deb" >&2
  exit 1
}
echo "$deb"

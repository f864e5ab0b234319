#!/usr/bin/env bash
# Lays a kiosk folder out from the demo: the kiosk executable beside its Config.ini (code page
# 1251, CR LF), the skin, the start pages, the ticket template, the order root, an empty card
# slot and a printer port folder.
#
#   demo/layout.sh KIOSK_DIR [--build DIR] [--card ROOT] [--printer PATH]
#
# --card     the drive root the kiosk watches (default KIOSK_DIR/card/)
# --printer  the printer port the ticket is copied to (default KIOSK_DIR/printer/port);
#            an empty value prints on the system's first printer instead
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

usage() { echo "usage: demo/layout.sh KIOSK_DIR [--build DIR] [--card ROOT] [--printer PATH]" >&2; exit 2; }
[ $# -ge 1 ] || usage
kiosk=$1; shift
build="$top/build"
card=""; printer=""; printer_set=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --card) card=$2; shift 2 ;;
    --printer) printer=$2; printer_set=1; shift 2 ;;
    *) usage ;;
  esac
done

for f in "$build/core/kiosk" "$build/demo/Images/skin.txt"; do
  [ -e "$f" ] || { echo "layout: $f is missing; build first (bash scripts/build.sh)" >&2; exit 1; }
done

mkdir -p "$kiosk"
kiosk=$(cd "$kiosk" && pwd)
mkdir -p "$kiosk/Images" "$kiosk/pages" "$kiosk/Orders" "$kiosk/card" "$kiosk/printer"

# A configured value holds at most 50 characters; a long absolute folder falls back to a path
# relative to the kiosk folder, which is the kiosk's working directory.
[ -n "$card" ] || card="$kiosk/card/"
[ ${#card} -le 50 ] || card="card/"
[ $printer_set -eq 1 ] || printer="$kiosk/printer/port"
[ ${#printer} -le 50 ] || printer="printer/port"

# Code page 1251 with CR LF, as a shop's Windows editor would leave it.
to_1251() { iconv -f UTF-8 -t CP1251 | sed 's/$/\r/'; }

sed -e "s|@CARD@|$card|" -e "s|@PRINTER@|$printer|" "$here/Config.ini.in" | to_1251 >"$kiosk/Config.ini.tmp"
# Lines are cut at 50 characters when read: a longer one would silently change a value.
if long=$(LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > 50) print NR": "length($0) }' "$kiosk/Config.ini.tmp") && [ -n "$long" ]; then
  echo "layout: Config.ini lines longer than 50 characters: $long" >&2; rm -f "$kiosk/Config.ini.tmp"; exit 1
fi
mv "$kiosk/Config.ini.tmp" "$kiosk/Config.ini"
to_1251 <"$here/ticket.txt.in" >"$kiosk/ticket.txt"

cp "$build/demo/Images/"* "$kiosk/Images/"
cp "$here/pages/"*.html "$kiosk/pages/"
cp "$build/core/kiosk" "$kiosk/kiosk"
echo "$kiosk"

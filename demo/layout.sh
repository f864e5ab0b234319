#!/usr/bin/env bash
# Lays a kiosk folder out from the demo: the kiosk executable beside its Config.ini (code page
# 1251, CR LF), the skin, the start pages, the ticket template, the order root, an empty card
# slot and a printer port folder.
#
#   demo/layout.sh KIOSK_DIR [--build DIR] [--card ROOT] [--printer PATH] [--separator C]
#                            [--phone FOLDER] [--idle-time S] [--idle-warn S] [--template] [--replace]
#
# --card       the drive root the kiosk watches (default KIOSK_DIR/card/)
# --printer    the printer port the ticket is copied to (default KIOSK_DIR/printer/port);
#              an empty value prints on the system's first printer instead
# --separator  the decimal separator the prices are written with (default "."): the one of
#              the locale the kiosk runs in
# --phone      the phone folder: uploads, the phone's drive root (FOLDER/drive/, listed after
#              the card's) and the token (default KIOSK_DIR/phone/, photos from phones on; with
#              --template /var/lib/photo-kiosk/phone/, off)
# --idle-time  seconds without a touch before a visit's warning (default 120, 0 for never)
# --idle-warn  seconds the warning counts down before the visit ends (default 20)
# --template   the shop's files only (Config.ini, pictures, start pages, ticket template):
#              no executable, order root, card slot or printer folder
# --replace    write the demo's files over the shop's own
#
# The shop's files are the kiosk's own once laid out: run again, the script keeps every one
# that exists (Config.ini, each picture, start page and the ticket template) unless told to
# replace them, and never touches the orders. The executable is always brought up to date.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

usage() {
  echo "usage: demo/layout.sh KIOSK_DIR [--build DIR] [--card ROOT] [--printer PATH] [--separator C] [--phone FOLDER] [--idle-time S] [--idle-warn S] [--template] [--replace]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
kiosk=$1; shift
build="$top/build"
card=""; phone=""; printer=""; printer_set=0; separator="."; idle_time=120; idle_warn=20; template=0; replace=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --card) [ $# -ge 2 ] || usage; card=$2; shift 2 ;;
    --phone) [ $# -ge 2 ] || usage; phone=$2; shift 2 ;;
    --printer) [ $# -ge 2 ] || usage; printer=$2; printer_set=1; shift 2 ;;
    --separator) [ $# -ge 2 ] && [ ${#2} -eq 1 ] || usage; separator=$2; shift 2 ;;
    --idle-time) [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] || usage; idle_time=$2; shift 2 ;;
    --idle-warn) [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] || usage; idle_warn=$2; shift 2 ;;
    --template) template=1; shift ;;
    --replace) replace=1; shift ;;
    *) usage ;;
  esac
done

needed=("$build/demo/Images/skin.txt")
[ $template -eq 1 ] || needed+=("$build/app/kiosk" "$build/upload/kiosk-upload")
for f in "${needed[@]}"; do
  [ -e "$f" ] || { echo "layout: $f is missing; build first (bash scripts/build.sh)" >&2; exit 1; }
done

mkdir -p "$kiosk"
kiosk=$(cd "$kiosk" && pwd)
mkdir -p "$kiosk/Images" "$kiosk/pages"
[ $template -eq 1 ] || mkdir -p "$kiosk/Orders" "$kiosk/card" "$kiosk/printer"

# A configured value holds at most 50 characters; a long absolute folder falls back to a path
# relative to the kiosk folder, which is the kiosk's working directory.
[ -n "$card" ] || card="$kiosk/card/"
[ ${#card} -le 50 ] || card="card/"
[ $printer_set -eq 1 ] || printer="$kiosk/printer/port"
# Photos from phones: on in the demo, off in the package's template until the shop sets them up.
phone_on=Yes
if [ $template -eq 1 ]; then phone_on=No; [ -n "$phone" ] || phone=/var/lib/photo-kiosk/phone/; fi
[ -n "$phone" ] || phone="$kiosk/phone/"
case $phone in */) ;; *) phone="$phone/" ;; esac
[ ${#phone} -le 44 ] || phone="phone/"
[ $template -eq 1 ] || (cd "$kiosk" && mkdir -p "$phone")
[ ${#printer} -le 50 ] || printer="printer/port"

# Code page 1251 with CR LF, as a shop's Windows editor would leave it.
to_1251() { iconv -f UTF-8 -t CP1251 | sed 's/$/\r/'; }

# Is this shop file to be written? Only when it is missing, or when told to replace it.
wanted() { [ $replace -eq 1 ] || [ ! -e "$1" ]; }

# The prices (the value lines under [Orvanta][Price<format>]) with the chosen separator.
with_separator() {
  awk -v sep="$separator" '
    /^\[/ { price = ($0 ~ /^\[Orvanta\]\[Price/ && $0 !~ /^\[Orvanta\]\[PriceDef\]/); print; next }
    $0 == "" { price = 0 }
    price { gsub(/\./, sep) }
    { print }'
}

if wanted "$kiosk/Config.ini"; then
  sed -e "s|@CARD@|$card|" -e "s|@PRINTER@|$printer|" -e "s|@IDLETIME@|$idle_time|" -e "s|@IDLEWARN@|$idle_warn|" \
    -e "s|@PHONE@|$phone_on|" -e "s|@PHONEFOLDER@|$phone|" -e "s|@PHONEDRIVE@|${phone}drive/|" \
    "$here/Config.ini.in" | with_separator | to_1251 >"$kiosk/Config.ini.tmp"
  # Lines are cut at 50 characters when read: a longer one would silently change a value.
  if long=$(LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > 50) print NR": "length($0) }' "$kiosk/Config.ini.tmp") && [ -n "$long" ]; then
    echo "layout: Config.ini lines longer than 50 characters: $long" >&2; rm -f "$kiosk/Config.ini.tmp"; exit 1
  fi
  mv "$kiosk/Config.ini.tmp" "$kiosk/Config.ini"
else
  echo "layout: keeping the kiosk's own $kiosk/Config.ini (--replace writes the demo's)" >&2
fi
if wanted "$kiosk/ticket.txt"; then to_1251 <"$here/ticket.txt.in" >"$kiosk/ticket.txt"; fi

for f in "$build/demo/Images/"*; do
  if wanted "$kiosk/Images/${f##*/}"; then cp "$f" "$kiosk/Images/"; fi
done
for f in "$here/pages/"*.html; do
  if wanted "$kiosk/pages/${f##*/}"; then cp "$f" "$kiosk/pages/"; fi
done
# Replaced by renaming, so that a kiosk running from this folder keeps its own copy.
if [ $template -eq 0 ]; then
  cp "$build/app/kiosk" "$kiosk/kiosk.tmp" && mv -f "$kiosk/kiosk.tmp" "$kiosk/kiosk"
  cp "$build/upload/kiosk-upload" "$kiosk/kiosk-upload.tmp" && mv -f "$kiosk/kiosk-upload.tmp" "$kiosk/kiosk-upload"
fi
echo "$kiosk"

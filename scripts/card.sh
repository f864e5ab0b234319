#!/usr/bin/env bash
# Puts the demo kiosk's sample card into its slot, takes it out, or inserts the service card
# whose exit-key file ends the kiosk.
#
#   scripts/card.sh in|out|exit [KIOSK_DIR]      (default build/demo-kiosk)
#
# The slot is the folder the demo Config.ini names as drive root: an empty folder is an empty
# card reader, a folder with files is an inserted card.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: scripts/card.sh in|out|exit [KIOSK_DIR]" >&2; exit 2; }
action=$1
kiosk=${2:-$top/build/demo-kiosk}
slot="$kiosk/card"
tray="$kiosk/card-tray"
key=service-exit.key
[ -d "$slot" ] || { echo "card: no card slot at $slot; lay the kiosk out first (bash scripts/run.sh)" >&2; exit 1; }

is_empty() { [ -z "$(ls -A "$1" 2>/dev/null)" ]; }

# Moves every entry of one folder into another; a poll between two moves would see a card that
# is still arriving, so the tray is filled completely first and the moves are renames.
move_all() {
  local from=$1 to=$2 entry
  mkdir -p "$to"
  for entry in "$from"/* "$from"/.[!.]*; do
    [ -e "$entry" ] || continue
    mv "$entry" "$to/"
  done
}

case "$action" in
  in)
    is_empty "$slot" || { echo "card: the slot is not empty; take the card out first" >&2; exit 1; }
    if is_empty "$tray"; then
      "$top/build/demo/kiosk_samplecard" "$tray" >/dev/null
    fi
    move_all "$tray" "$slot"
    echo "card: sample card inserted at $slot"
    ;;
  out)
    if [ "$(ls -A "$slot")" = "$key" ]; then
      rm -f "$slot/$key"
    else
      move_all "$slot" "$tray"
    fi
    echo "card: slot $slot is empty"
    ;;
  exit)
    is_empty "$slot" || { echo "card: the slot is not empty; take the card out first" >&2; exit 1; }
    : >"$slot/$key"
    echo "card: service card with $key inserted; the kiosk ends when it has seen it"
    ;;
  *) echo "usage: scripts/card.sh in|out|exit [KIOSK_DIR]" >&2; exit 2 ;;
esac

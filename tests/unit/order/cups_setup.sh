#!/usr/bin/env bash
# Test fixture: two private CUPS schedulers of the tests' own, so that no queue of the system
# (or of other tests) can come first in the printer list:
#   printer/cups.sock  one queue, KioskPDF: the generic PDF driver, sent with the socket
#                      backend to 127.0.0.1:$port, where the test listens as the printer;
#   empty/cups.sock    no queue at all.
# Needs root; does nothing otherwise (the printing tests then skip or see no printer).
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "cups fixture: not root, printing tests skip"; exit 0; }

top=${KIOSK_CUPS:-/run/kiosk-cups}
queue=KioskPDF
port=${KIOSK_PRINTER_PORT:-39100}

answers() { CUPS_SERVER="$1/cups.sock" lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }

start_scheduler() { # folder
  local dir=$1
  answers "$dir" && return 0
  mkdir -p "$dir"/{root,spool,cache,state,log,tmp}
  cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir/root
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
CONF
  cat > "$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
  rm -f "$dir/cups.sock"
  setsid cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >/dev/null 2>&1 &
  echo $! > "$dir/pid"
  for _ in $(seq 150); do answers "$dir" && return 0; sleep 0.1; done
  echo "cups fixture: the scheduler in $dir does not answer" >&2
  cat "$dir/log/error_log" >&2 || true
  return 1
}

start_scheduler "$top/printer"
start_scheduler "$top/empty"

export CUPS_SERVER="$top/printer/cups.sock"
# A scheduler that has just started may still refuse its first driver listing; ask again.
ppd=
for _ in 1 2 3 4 5; do
  ppd=$(lpinfo -m 2>/dev/null | awk '/Generic-PDF_Printer-PDF\.ppd/ {print $1; exit}') || true
  [ -n "$ppd" ] && break
  sleep 1
done
[ -n "$ppd" ] || { echo "cups fixture: no generic PDF driver (cups-filters)" >&2; exit 1; }
lpadmin -p "$queue" -E -v "socket://127.0.0.1:$port" -m "$ppd" \
  -o printer-error-policy=abort-job 2>/dev/null
cupsenable "$queue"
cupsaccept "$queue"
# A job left from an earlier run would reach the next test's printer first.
cancel -a -x "$queue" 2>/dev/null || true
echo "cups fixture: $queue on $CUPS_SERVER prints to 127.0.0.1:$port; empty scheduler on $top/empty/cups.sock"

#!/usr/bin/env bash
# Test fixture: a running CUPS with the PDF queue KioskPDF writing into a fixed folder, and a
# second, empty CUPS (no queue at all) on its own socket. Needs root; does nothing otherwise.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "cups fixture: not root, printing tests skip"; exit 0; }

queue=KioskPDF
out=/var/spool/kiosk-pdf
empty=/run/kiosk-cups-empty

wait_for() { # command...: retries for up to 15 s
  for _ in $(seq 150); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  "$@"
}

if ! env -u CUPS_SERVER lpstat -r >/dev/null 2>&1; then
  cupsd
  wait_for env -u CUPS_SERVER lpstat -r
fi

# cups-pdf reads cups-pdf-<name>.conf for the device URI cups-pdf:/<name>: our queue's PDFs
# go to one known folder, whoever prints.
mkdir -p "$out"
cat > "/etc/cups/cups-pdf-$queue.conf" <<CONF
Out $out
AnonDirName $out
Label 2
CONF
if ! env -u CUPS_SERVER lpstat -v "$queue" >/dev/null 2>&1; then
  ppd=$(lpinfo -m | awk '/CUPS-PDF_noopt\.ppd/ {print $1; exit}')
  [ -n "$ppd" ] || ppd=$(lpinfo -m | awk '/CUPS-PDF.*\.ppd/ {print $1; exit}')
  lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -m "$ppd" 2>/dev/null
fi
cupsenable "$queue"
cupsaccept "$queue"
echo "cups fixture: queue $queue writes to $out"

# An empty scheduler for the no-printer tests.
mkdir -p "$empty"/{root,spool,cache,state,log,tmp}
if ! CUPS_SERVER="$empty/cups.sock" lpstat -r >/dev/null 2>&1; then
  cat > "$empty/cups-files.conf" <<CONF
ServerRoot $empty/root
RequestRoot $empty/spool
CacheDir $empty/cache
StateDir $empty/state
TempDir $empty/tmp
AccessLog $empty/log/access_log
ErrorLog $empty/log/error_log
PageLog $empty/log/page_log
CONF
  cat > "$empty/cupsd.conf" <<CONF
Listen $empty/cups.sock
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
  rm -f "$empty/cups.sock"
  setsid cupsd -f -c "$empty/cupsd.conf" -s "$empty/cups-files.conf" </dev/null >/dev/null 2>&1 &
  echo $! > "$empty/pid"
  wait_for env CUPS_SERVER="$empty/cups.sock" lpstat -r
fi
echo "cups fixture: empty scheduler on $empty/cups.sock"

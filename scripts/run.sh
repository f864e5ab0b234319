#!/usr/bin/env bash
# Installs what is missing, builds, and starts the kiosk.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
exec "$top/build/core/kiosk" "$@"

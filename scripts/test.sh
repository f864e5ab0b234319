#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Services the tests need (cupsd,
# Xvfb, loop devices) are started by the tests' own fixtures.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
cd "$top/build"
ctest --output-on-failure -j "$(nproc)" --timeout 900

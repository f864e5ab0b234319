#!/usr/bin/env bash
# Configures and builds the kiosk, its tests and benchmarks into build/ (Release). A build/
# configured before with another generator (a plain `cmake -S . -B build`) keeps it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
generator=()
if [ ! -f "$top/build/CMakeCache.txt" ]; then
    generator=(-G Ninja)
fi
cmake -S "$top" -B "$top/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j "$jobs"

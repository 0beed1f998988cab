#!/usr/bin/env bash
# Builds the program and starts it in the current directory.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" build
cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DGRIV_TESTS=OFF >/dev/null
cmake --build "$here/build/release" -j "$(nproc)" >/dev/null
exec "$here/build/release/griv"

#!/usr/bin/env bash
# Builds the game and the demo data set, then starts the game in the demo
# working folder. With a folder argument the game starts there instead (it
# must hold gamedata/ and fedata/).
set -euo pipefail
TARVEX_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$TARVEX_ROOT/tools/deps.sh"
tarvex_install_deps
build="$TARVEX_ROOT/build/release"
tarvex_build "$build" -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF
work="${1:-$TARVEX_ROOT/build/demo}"
if [ $# -eq 0 ]; then
    "$build/tools/tarvex-databuild" "$work"
fi
cd "$work"
exec "$build/tarvex"

#!/usr/bin/env bash
# Builds the game and the demo data set, then starts the game in the demo
# working folder. With a folder argument the game starts there instead (it
# must hold gamedata/ and fedata/, and tarvex.conf.template for the first run).
set -euo pipefail
TARVEX_ROOT="$(cd "$(dirname "$0")" && pwd)"

usage="usage: ./run.sh [FOLDER]   (FOLDER holds gamedata/, fedata/ and tarvex.conf.template; default: the demo data)"
case "${1:-}" in
-h | --help)
    echo "$usage"
    exit 0
    ;;
-*)
    echo "$usage" >&2
    exit 2
    ;;
esac
if [ $# -gt 1 ]; then
    echo "$usage" >&2
    exit 2
fi
if [ $# -eq 1 ]; then
    if [ ! -d "$1" ]; then
        echo "run.sh: no folder \"$1\"" >&2
        exit 1
    fi
    if [ ! -d "$1/gamedata" ] || [ ! -d "$1/fedata" ]; then
        echo "run.sh: \"$1\" must hold the folders gamedata/ and fedata/" >&2
        exit 1
    fi
fi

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

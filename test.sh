#!/usr/bin/env bash
# Builds everything and runs every test. "--sanitize" builds and tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own.
# Tests that need a display run under the X server in DISPLAY, or under an
# Xvfb started here when there is none.
set -euo pipefail
TARVEX_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$TARVEX_ROOT/tools/deps.sh"
tarvex_install_deps

build="$TARVEX_ROOT/build/test"
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_SANITIZE=OFF)
if [ "${1:-}" = "--sanitize" ]; then
    build="$TARVEX_ROOT/build/sanitize"
    args=(-DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON -DTARVEX_BENCH=OFF)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$TARVEX_ROOT/tools/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
tarvex_build "$build" "${args[@]}"

TARVEX_XVFB_PID=""
trap '[ -n "$TARVEX_XVFB_PID" ] && kill "$TARVEX_XVFB_PID" 2>/dev/null || true' EXIT
if [ -z "${DISPLAY:-}" ]; then
    tarvex_start_xvfb
fi
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
ctest --output-on-failure --timeout 120 -j "$(nproc)"

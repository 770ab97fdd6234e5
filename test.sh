#!/usr/bin/env bash
# Builds everything and runs every test.
#
#   ./test.sh [--sanitize | --tsan] [ctest arguments ...]
#
# "--sanitize" builds and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, "--tsan" with ThreadSanitizer, each in a build
# folder of its own. Further arguments go to ctest (e.g. ./test.sh -R Fixmath).
# TARVEX_WERROR=ON in the environment makes compiler warnings errors (CI).
# Tests that need a display run under the X server in DISPLAY, or under an
# Xvfb started here when there is none.
set -euo pipefail
TARVEX_ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$TARVEX_ROOT/tools/deps.sh"

case "${1:-}" in
-h | --help)
    echo "usage: ./test.sh [--sanitize | --tsan] [ctest arguments ...]"
    exit 0
    ;;
esac
tarvex_install_deps

build="$TARVEX_ROOT/build/test"
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_SANITIZE=OFF -DTARVEX_TSAN=OFF)
case "${1:-}" in
--sanitize)
    shift
    build="$TARVEX_ROOT/build/sanitize"
    args=(-DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON -DTARVEX_BENCH=OFF)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$TARVEX_ROOT/tools/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ;;
--tsan)
    shift
    build="$TARVEX_ROOT/build/tsan"
    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_TSAN=ON -DTARVEX_BENCH=OFF)
    export TSAN_OPTIONS="suppressions=$TARVEX_ROOT/tools/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
    ;;
esac
args+=("-DTARVEX_WERROR=${TARVEX_WERROR:-OFF}")
tarvex_build "$build" "${args[@]}"

TARVEX_XVFB_PID=""
trap '[ -n "$TARVEX_XVFB_PID" ] && kill "$TARVEX_XVFB_PID" 2>/dev/null || true' EXIT
if [ -z "${DISPLAY:-}" ]; then
    tarvex_start_xvfb
fi
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
ctest --output-on-failure --timeout 120 -j "$(nproc)" "$@"

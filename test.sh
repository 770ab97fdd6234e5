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

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
        export DISPLAY=":$n"
        break
    done
fi
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
ctest --output-on-failure --timeout 120 -j "$(nproc)"

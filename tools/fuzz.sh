#!/usr/bin/env bash
# Builds every fuzz target and runs each for a bounded time; fails when one
# crashes. Called by .ci/run.
#
# The convention for a fuzz target:
# - one file tests/fuzz/<name>_fuzz.cpp defining
#     extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
#   linked against the game libraries (CMake option TARVEX_FUZZ, clang with
#   -fsanitize=fuzzer,address,undefined; built as fuzz_<name>);
# - its seeds named by one comment line at the top of the file,
#     // seeds: <glob> [<glob> ...]
#   globs relative to the demo data folder that tarvex-databuild writes (e.g.
#   gamedata/art/*.fsh fedata/pc/fonts/*.ffn); a target whose globs match no
#   file starts from an empty corpus.
#
#   tools/fuzz.sh [seconds per target (20)] [targets at once (4)]
#
# Crashing inputs are kept in build/fuzz/crashes/<name>/.
set -euo pipefail
TARVEX_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$TARVEX_ROOT/tools/deps.sh"
tarvex_install_deps clang libclang-rt-14-dev
seconds="${1:-20}"
parallel="${2:-4}"
build="$TARVEX_ROOT/build/fuzz"

CC=clang CXX=clang++ tarvex_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_FUZZ=ON -DTARVEX_TESTS=OFF \
    -DTARVEX_BENCH=OFF "-DTARVEX_WERROR=${TARVEX_WERROR:-OFF}"

demo="$build/demo"
rm -rf "$demo"
"$build/tools/tarvex-databuild" "$demo" >/dev/null

# A leak report at exit would count as a crash; the memory manager's arena
# lives until the process ends by design.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

run_target() {
    local src="$1" name corpus crashes log globs
    name="$(basename "$src" _fuzz.cpp)"
    corpus="$build/corpus/$name"
    crashes="$build/crashes/$name"
    log="$build/logs/$name.log"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    globs="$(sed -n '1s|^// seeds:||p' "$src")"
    (
        cd "$demo"
        shopt -s nullglob
        for glob in $globs; do
            for seed in $glob; do
                if [ -f "$seed" ]; then
                    cp "$seed" "$corpus/$(echo "$seed" | tr '/' '_')"
                fi
            done
        done
    )
    if "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" "$corpus" >"$log" 2>&1; then
        echo "fuzz $name: passed ($(ls "$corpus" | wc -l) inputs in the corpus)"
        touch "$results/$name.passed"
    else
        echo "fuzz $name: FAILED, see $log and $crashes/"
        tail -n 40 "$log"
    fi
}

results="$build/results"
rm -rf "$results"
mkdir -p "$results"
targets=0
for src in "$TARVEX_ROOT"/tests/fuzz/*_fuzz.cpp; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        sleep 0.2
    done
    run_target "$src" &
    targets=$((targets + 1))
done
wait
passed="$(ls "$results" | wc -l)"
echo "fuzzing: $passed of $targets targets passed"
[ "$passed" -eq "$targets" ]

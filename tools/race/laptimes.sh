#!/usr/bin/env bash
# Laps every demo car round the demo track with the racing-line driver in
# each physics mode and prints a table of the lap times (seconds: the first
# lap from the standing start, the best flying lap), the crashes and the
# cars' top speeds on the lap. Repeating it repeats the same laps exactly.
#
#   tools/race/laptimes.sh [RUNNER] [laps]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
runner="${1:-$root/build/test/tools/tarvex-race}"
laps="${2:-3}"
ticks=$((512 + laps * 64 * 120))
run() {
    local car=$1 physics=$2
    "$runner" --driver line --car "$car" --physics "$physics" --laps "$laps" --ticks "$ticks" --trace 16 2>/dev/null |
        awk -v car="$car" -v physics="$physics" '
            /^trace/ { if ($10 > top) top = $10 }
            /^lap/ { n = $4; t[n] = $5 }
            /^result/ { tag = $3; crashes = $13 }
            END {
                best = 0
                for (i = 2; i in t; i++) if (best == 0 || t[i] < best) best = t[i]
                printf "%-4s %2d  physics %d  first %7.2f  best %7.2f  laps %d  crashes %d  top %6.1f\n",
                       tag, car, physics, (1 in t) ? t[1] / 64 : 0, best / 64, n, crashes, top
            }'
}
export -f run
export runner laps ticks
for physics in 0 1 2; do
    for car in $(seq 0 14); do
        echo "$car $physics"
    done
done | xargs -P 6 -n 2 bash -c 'run "$0" "$1"' | sort -k4,4n -k2,2n

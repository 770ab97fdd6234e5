#!/usr/bin/env bash
# Include rule: code outside a subsystem includes only that subsystem's public
# header (core/core.h, platform/platform.h, ...). A subsystem's own modules and
# its tests (tests/<subsystem>/) may include its module headers, among them the
# *_internal.h headers that hold test-only declarations; so may the fuzz
# targets (tests/fuzz/), which test readers of every subsystem. The public
# header itself never includes an internal header. Prints every include that breaks
# the rule and fails when there is one. Run from anywhere; called by .ci/run.
set -euo pipefail
cd "$(dirname "$0")/.."
subsystems="platform core race display audio frontend net"

# The subsystem a file belongs to: its top folder, or tests/<subsystem>/.
owner() {
    local path="$1" top rest
    top="${path%%/*}"
    rest="${path#*/}"
    if [ "$top" = tests ]; then
        top="${rest%%/*}"
        [ "$top" = fuzz ] && { echo "*"; return; }
    fi
    for s in $subsystems; do
        [ "$s" = "$top" ] && { echo "$s"; return; }
    done
    echo ""
}

bad=0
while IFS= read -r file; do
    mine="$(owner "$file")"
    while IFS=: read -r line text; do
        target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")"
        sub="${target%%/*}"
        [ "$sub" = "$target" ] && continue  # a header beside the file
        case " $subsystems " in *" $sub "*) ;; *) continue ;; esac
        if [ "$mine" != "*" ] && [ "$sub" != "$mine" ] && [ "$target" != "$sub/$sub.h" ]; then
            echo "$file:$line: includes $target; outside $sub/ include only $sub/$sub.h" >&2
            bad=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(git ls-files '*.h' '*.cpp' '*.hpp' '*.cc')

for s in $subsystems; do
    [ -f "$s/$s.h" ] || continue
    if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*_internal\.h"' "$s/$s.h" >&2; then
        echo "$s/$s.h: the public header includes an internal header" >&2
        bad=1
    fi
done

if [ "$bad" -ne 0 ]; then
    echo "include check failed" >&2
    exit 1
fi
echo "include check passed"

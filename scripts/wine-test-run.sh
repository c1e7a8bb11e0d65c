#!/usr/bin/env bash
# Runs one test program of a Windows build under the Wine loader given first:
#   scripts/wine-test-run.sh LOADER PROGRAM.exe [ARGS...]
# ctest and test discovery start every test program through this. Now and then a program under
# Wine ends at once with a failure before it has run any of its own code (it printed nothing,
# in milliseconds): then it is started once more, with a line saying so. A test program that ran
# always prints its header first, so a failure after any output stands as it is.
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 LOADER PROGRAM [ARGS...]" >&2; exit 2; }
loader=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/hostlens-wine-test.XXXXXX") || exit 1
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
    "$loader" "$@" | tee "$out"
    rc=${PIPESTATUS[0]}
    if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ "$attempt" = 2 ]; then
        break
    fi
    echo "wine-test-run.sh: $loader ended with status $rc before $(basename "$1") printed anything; starting it once more" >&2
done
exit "$rc"

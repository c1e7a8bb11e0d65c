#!/usr/bin/env bash
# Starts the program on an X display, waits for its loaded window, saves a screenshot of that
# window and ends the program: scripts/screenshot.sh DISPLAY PROGRAM OUTPUT.png
set -euo pipefail
display=$1 program=$2 out=$3
export DISPLAY=$display
"$program" >"$out.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
win=""
for _ in $(seq 1 150); do
    win=$(xdotool search --onlyvisible --name '^Hostlens$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "screenshot.sh: the program ended early:" >&2; cat "$out.log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$win" ] || { echo "screenshot.sh: no Hostlens window appeared" >&2; exit 1; }
sleep 1.5 # let the first tick and the first paint land
import -window "$win" "$out"

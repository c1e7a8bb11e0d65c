#!/usr/bin/env bash
# Installs what is missing, builds Hostlens and starts it on your desktop. With no display to
# show it on, it starts it on a private headless X server, saves a screenshot of the window once
# it has loaded, prints the screenshot's path and ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" "$top/build" --target hostlens >/dev/null
program="$top/build/src/app/hostlens"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$program"
fi

state=$(mktemp -d)
trap '"$top/scripts/xserver.sh" stop "$state"; rm -rf "$state"' EXIT
read -r display _ < <("$top/scripts/xserver.sh" start "$state")
mkdir -p "$top/build/artifacts"
shot="$top/build/artifacts/hostlens.png"
"$top/scripts/screenshot.sh" "$display" "$program" "$shot"
echo "$shot"

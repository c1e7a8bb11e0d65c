#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that a desktop finds the program there:
# the executable, a valid desktop entry that names it and its icon, and the icon itself.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "check_install: $*" >&2; exit 1; }
[ -x "$prefix/bin/hostlens" ] || fail "no executable at bin/hostlens"
entry="$prefix/share/applications/hostlens.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop entry is not valid"
grep -qx 'Exec=hostlens' "$entry" || fail "desktop entry does not start hostlens"
grep -qx 'Icon=hostlens' "$entry" || fail "desktop entry names no hostlens icon"
grep -qx 'X-Hostlens-Version=1.0.0' "$entry" || fail "desktop entry does not carry version 1.0.0"
icon="$prefix/share/pixmaps/hostlens.xpm"
[ -f "$icon" ] || fail "no icon in share/pixmaps"
head -c 9 "$icon" | grep -q 'XPM' || fail "the icon is not an XPM image"
grep -q '"32 32 ' "$icon" || fail "the icon is not 32 x 32"
colours=$(sed -n 's/^"32 32 \([0-9]*\) 1",$/\1/p' "$icon")
[ "$colours" -le 16 ] || fail "the icon has $colours colours, more than 16"
echo "installed: program, desktop entry and icon"

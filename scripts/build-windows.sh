#!/usr/bin/env bash
# Cross-builds Hostlens for 32-bit Windows with mingw-w64 and packs the program:
#   scripts/build-windows.sh [DIR] [cmake options...]      (DIR: build-windows)
# Installs what it needs first (scripts/deps.sh --windows). Builds hostlens.exe (i686, linked
# statically: no DLL beside it), the Qt-free core, its Win32 adapters and their tests, and packs
# hostlens.exe with its read-me into DIR/hostlens-windows.zip. Run the tests under Wine with
#   scripts/wine-env.sh DIR ctest --test-dir DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build-windows}
[ $# -gt 0 ] && shift
"$top/scripts/deps.sh" --windows >&2
"$top/scripts/build.sh" "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@"

dir=$(cd "$dir" && pwd)
exe=$dir/src/app/hostlens.exe
if [ -f "$exe" ]; then
    pack=$(mktemp -d)
    trap 'rm -rf "$pack"' EXIT
    cp "$exe" "$pack/hostlens.exe"
    # Windows users read it in Notepad: CR LF line ends.
    sed 's/$/\r/' "$top/src/app/windows/README.txt" >"$pack/README.txt"
    rm -f "$dir/hostlens-windows.zip"
    (cd "$pack" && cmake -E tar cf "$dir/hostlens-windows.zip" --format=zip hostlens.exe README.txt)
    echo "packed: $dir/hostlens-windows.zip"
fi

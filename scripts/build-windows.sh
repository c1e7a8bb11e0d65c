#!/usr/bin/env bash
# Cross-builds Hostlens for 32-bit Windows with mingw-w64:
#   scripts/build-windows.sh [DIR] [cmake options...]      (DIR: build-windows)
# Today that is the Qt-free core, its Win32 adapters and their tests; run the tests under Wine with
#   scripts/wine-env.sh DIR ctest --test-dir DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build-windows}
[ $# -gt 0 ] && shift
"$top/scripts/build.sh" "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@"

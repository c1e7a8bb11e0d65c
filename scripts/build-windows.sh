#!/usr/bin/env bash
# Cross-builds Hostlens for Windows with mingw-w64, 32-bit (i686) and 64-bit (x86_64), and packs
# each build for Windows users:
#   scripts/build-windows.sh [DIR] [cmake options...]      (DIR: build-windows)
# Installs what the Windows build needs first (scripts/deps.sh --windows-build). Builds, in
# DIR/i686 and DIR/x86_64, hostlens.exe (linked statically: no DLL beside it), the Qt-free core,
# its Win32 adapters and their tests, and makes in DIR for each build a zip, a setup program and
# a Windows Installer package (scripts/windows-package.sh), whose paths it prints. Two runs on one
# commit give the same bytes. To sign them, name a certificate (scripts/sign-windows.sh). Run the
# tests under Wine (scripts/deps.sh --windows installs Wine) with
#   scripts/wine-env.sh DIR/i686 ctest --test-dir DIR/i686
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build-windows}
[ $# -gt 0 ] && shift
"$top/scripts/deps.sh" --windows-build >&2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# Every file of the release carries the last commit's time.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi

for arch in i686 x86_64; do
    "$top/scripts/build.sh" "$dir/$arch" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DHOSTLENS_PACKAGE_DIR="$dir" "$@" >&2
done
version=$(sed -n 's/^project(Hostlens VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
for arch in i686 x86_64; do
    for package in "$dir/hostlens-$version-$arch.zip" "$dir/hostlens-$version-$arch-setup.exe" \
        "$dir/hostlens-$version-$arch.msi"; do
        if [ -f "$package" ]; then
            echo "$package"
        else
            echo "build-windows.sh: $package was not made (are the packaging tools there?)" >&2
            exit 1
        fi
    done
done

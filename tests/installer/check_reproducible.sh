#!/usr/bin/env bash
# Two builds of one commit give the same bytes: builds hostlens.exe and its packages a second
# time, in another tree and with the tests and benchmarks left out (the program and its packages
# are all the comparison needs), and compares the program, the zip, the setup program and the
# Windows Installer package byte for byte with the first build's.
#   check_reproducible.sh FIRST_TREE SECOND_TREE
# FIRST_TREE is a Windows build tree with its packages made; the second is configured as it is
# (toolchain, build type, version) and removed afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
first=$(cd "$1" && pwd)
second=$2
cached() { sed -n "s/^$1:[A-Z]*=//p" "$first/CMakeCache.txt"; }
toolchain=$(cached CMAKE_TOOLCHAIN_FILE)
packages=$(cached HOSTLENS_PACKAGE_DIR)
trap 'rm -rf "$second"' EXIT
rm -rf "$second"
"$top/scripts/build.sh" "$second" --target hostlens_packages -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" -DHOSTLENS_BUILD_TESTS=OFF \
    -DHOSTLENS_BUILD_BENCH=OFF -DHOSTLENS_PACKAGE_DIR="$second" >"$second.log" 2>&1 ||
    { tail -n 40 "$second.log"; exit 1; }
rm -f "$second.log"
status=0
compare() { # first second
    if cmp -s "$1" "$2"; then
        echo "same: $(basename "$1")"
    else
        echo "DIFFERENT: $1 and $2 ($(cmp "$1" "$2" | head -n 1), $(cmp -l "$1" "$2" | wc -l) bytes)"
        status=1
    fi
}
compare "$first/src/app/hostlens.exe" "$second/src/app/hostlens.exe"
found=0
for package in "$second"/hostlens-*.zip "$second"/hostlens-*-setup.exe "$second"/hostlens-*.msi; do
    [ -f "$package" ] || continue
    compare "$packages/$(basename "$package")" "$package"
    found=$((found + 1))
done
[ "$found" = 3 ] || { echo "the second build made $found packages, not 3"; status=1; }
exit "$status"

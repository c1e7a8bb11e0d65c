#!/usr/bin/env bash
# Builds the Debian package, build-package/hostlens_<version>_<arch>.deb, from a Release build of
# the program alone, and checks it with lintian (any error or warning fails). Prints its path.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# Its messages go to stderr: stdout carries the package's path alone.
"$top/scripts/deps.sh" >&2

version=$(sed -n 's/^project(Hostlens VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
packaged=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
if [ "$packaged" != "$version" ]; then
    echo "package.sh: debian/changelog is at $packaged but the program is $version;" \
        "add a changelog entry (and a release in the AppStream metadata)" >&2
    exit 1
fi

# debhelper builds inside the source tree and writes into debian/, so it works on a copy:
# the clone stays as it was and every package starts from a clean tree.
out=$top/build-package
src=$out/hostlens-$version
rm -rf "$out"
mkdir -p "$src"
tar -C "$top" --exclude='./build*' --exclude=./.git --exclude=./.cache -cf - . | tar -C "$src" -xf -
(cd "$src" && dpkg-buildpackage --build=binary --no-sign -j"$(nproc)") >"$out/build.log" 2>&1 || {
    tail -n 60 "$out/build.log" >&2
    echo "package.sh: the package build failed; the whole log is $out/build.log" >&2
    exit 1
}

deb=$out/hostlens_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "package.sh: no $deb was built" >&2; exit 1; }
lintian --fail-on error,warning --display-info "$deb" >&2 || {
    echo "package.sh: lintian finds errors or warnings in $deb" >&2
    exit 1
}
# The package's AppStream metadata against its own desktop entry and icons, pedantic hints
# included (network checks are for web addresses the metadata names).
staged=$src/debian/hostlens
report=$(appstreamcli validate-tree --pedantic --explain "$staged" 2>&1) && ! grep -qE '^[EWIP]: ' <<<"$report" || {
    printf '%s\n' "$report" >&2
    echo "package.sh: the package's AppStream metadata does not pass appstreamcli --pedantic" >&2
    exit 1
}
echo "$deb"

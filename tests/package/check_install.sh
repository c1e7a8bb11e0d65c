#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop looks up there: the
# program, its desktop entry, its icon at every hicolor size, its AppStream metadata (checked
# against the entry and the icons by appstreamcli, pedantic hints included, with and without its
# checks over the network) and its manual page.
#   check_install.sh BUILD_DIR VERSION ID SOURCE_DIR
set -euo pipefail
build=$1 version=$2 id=$3 source=$4
prefix=$(mktemp -d)
scratch=$(mktemp -d)
trap 'rm -rf "$prefix" "$scratch"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "check_install: $*" >&2; exit 1; }

[ -x "$prefix/bin/hostlens" ] || fail "no executable at bin/hostlens"

entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry named $id.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=hostlens' "$entry" || fail "the desktop entry does not start hostlens"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry does not name the icon $id"
grep -q '^Keywords=..*;$' "$entry" || fail "the desktop entry has no Keywords"
grep -qx "X-Hostlens-Version=$version" "$entry" || fail "the desktop entry is not of version $version"
# Exactly one main menu category, so the program sits in one menu.
main=0
for c in $(sed -n 's/^Categories=//p' "$entry" | tr ';' ' '); do
    case $c in
    AudioVideo | Audio | Video | Development | Education | Game | Graphics | Network | Office | \
        Science | Settings | System | Utility) main=$((main + 1)) ;;
    esac
done
[ "$main" -eq 1 ] || fail "the desktop entry has $main main categories, not one"

for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [[ "$(file "$png")" == *"PNG image data, $size x $size,"* ]] || fail "$png is not a $size x $size PNG"
done
svg="$prefix/share/icons/hicolor/scalable/apps/$id.svg"
[ -f "$svg" ] || fail "no scalable icon"
grep -q '<svg ' "$svg" || fail "the scalable icon is not an SVG"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metadata named $id.metainfo.xml"
# The checks that need the network are those of the web addresses the metadata names (its <url>s
# answer, its screenshots are found); --no-net leaves them out. Passing means no issue at all, not
# even a pedantic hint.
pedantic() { # validate|validate-tree PATH [--no-net]
    local out rc=0
    out=$(appstreamcli "$1" --pedantic --explain "${@:3}" "$2" 2>&1) || rc=$?
    if [ "$rc" -ne 0 ] || grep -qE '^[EWIP]: ' <<<"$out"; then
        printf '%s\n' "$out" >&2
        return 1
    fi
}
for net in "" --no-net; do
    pedantic validate "$metainfo" $net || fail "the AppStream metadata does not pass --pedantic $net"
    pedantic validate-tree "$prefix" $net || fail "the installed tree does not pass --pedantic $net"
done
grep -q 'https\?://' "$metainfo" && ! grep -q "^HOSTLENS_\(HOMEPAGE\|FILES\)_URL:STRING=.\+" "$build/CMakeCache.txt" &&
    fail "the metadata names a web address that no setting gave"
# A build given the addresses names a home page and the screenshots in the repository's docs/.
cmake -DOUT="$scratch/$id.metainfo.xml" -DID="$id" -DHOMEPAGE=https://hostlens.invalid/ \
    -DFILES_URL=https://hostlens.invalid/files -DDOCS_DIR="$source/docs" \
    -P "$source/src/app/resources/metainfo.cmake"
for want in '<url type="homepage">https://hostlens.invalid/</url>' \
    '<image type="source">https://hostlens.invalid/files/docs/main-window.png</image>' \
    '<image type="source">https://hostlens.invalid/files/docs/about.png</image>'; do
    grep -qF "$want" "$scratch/$id.metainfo.xml" || fail "the metadata with addresses lacks $want"
done
pedantic validate "$scratch/$id.metainfo.xml" --no-net || fail "the metadata with addresses does not pass --pedantic"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the newest release in the metadata is $newest, not $version"

man="$prefix/share/man/man1/hostlens.1"
[ -f "$man" ] || fail "no manual page at share/man/man1/hostlens.1"
grep -q "^\.TH HOSTLENS 1 .*\"Hostlens $version\"" "$man" || fail "the manual page is not of version $version"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has faults: $warnings"

echo "installed: program, desktop entry, icons, AppStream metadata and manual page"

#!/usr/bin/env bash
# Installs the Debian package with dpkg, checks its AppStream metadata (pedantic hints included,
# with and without the checks over the network), starts /usr/bin/hostlens on an X display and
# checks its window, then removes the package (dpkg -r, then dpkg -P) and checks that nothing of it
# is left.
#   check_deb.sh PACKAGE.deb DISPLAY [ARTIFACTS_DIR]
# Needs root. The machine is left as it was: all of it happens in a mount namespace of its own
# where /usr, /var and /etc are overlays, whose changes go to a scratch folder that goes with it;
# a hostlens package installed here stays installed, untouched. Where such overlays cannot be
# made, it checks on the machine itself only when no hostlens package is installed, and
# otherwise refuses with exit status 77 (skipped) rather than replace and purge that package.
set -euo pipefail
deb=$1 display=$2 artifacts=${3:-}
top=$(cd "$(dirname "$0")/../.." && pwd)
id=$(sed -n 's/^set(HOSTLENS_APP_ID \([^ )]*\))$/\1/p' "$top/src/CMakeLists.txt")
fail() { echo "check_deb: $*" >&2; exit 1; }
[ -n "$id" ] || fail "no desktop id in $top/src/CMakeLists.txt"
[ "$(id -u)" = 0 ] || fail "needs root for dpkg -i"
[ -f "$deb" ] || fail "no package at $deb"
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
[ -z "$artifacts" ] || artifacts=$(cd "$artifacts" && pwd)

layers=(usr var etc)
if [ -z "${HOSTLENS_CHECK_DEB_SCRATCH:-}" ]; then
    if unshare --mount --propagation private true 2>/dev/null; then
        scratch=$(mktemp -d)
        rc=0
        HOSTLENS_CHECK_DEB_SCRATCH=$scratch unshare --mount --propagation private \
            bash "$0" "$deb" "$display" "$artifacts" || rc=$?
        rm -rf "$scratch"
        exit "$rc"
    fi
    status=$(dpkg-query -W -f='${Status}' hostlens 2>/dev/null) || true
    if [ -n "$status" ] && [ "$status" != 'unknown ok not-installed' ]; then
        echo "check_deb: skipped: a hostlens package is here (\"$status\"), and without a mount" \
            "namespace of its own this check would replace and purge it" >&2
        exit 77
    fi
else
    # In the namespace: the overlays, their changes kept in the scratch folder.
    scratch=$HOSTLENS_CHECK_DEB_SCRATCH
    for layer in "${layers[@]}"; do
        mkdir -p "$scratch/$layer.changes" "$scratch/$layer.work"
        mount -t overlay "hostlens-check-$layer" \
            -o "lowerdir=/$layer,upperdir=$scratch/$layer.changes,workdir=$scratch/$layer.work" \
            "/$layer" || fail "cannot lay an overlay over /$layer"
    done
fi

# One package test at a time on this machine; and on the machine itself dpkg refuses to run while
# apt or dpkg runs elsewhere, so each call waits for its turn.
exec 9>/tmp/hostlens-check-deb.lock
flock 9
dpkg_() {
    local out rc i
    for i in $(seq 1 300); do
        rc=0
        out=$(dpkg "$@" 2>&1) || rc=$?
        if [ "$rc" -ne 0 ] && grep -q 'lock' <<<"$out"; then
            sleep 2
            continue
        fi
        printf '%s\n' "$out"
        return "$rc"
    done
    printf '%s\n' "$out"
    return 1
}

program=""
cleanup() {
    [ -n "$program" ] && { kill "$program" 2>/dev/null || true; wait "$program" 2>/dev/null || true; }
    if dpkg-query -W hostlens >/dev/null 2>&1; then
        dpkg_ -P hostlens >/dev/null || true
    fi
}
trap cleanup EXIT

# (Outputs are read whole before they are matched: grep -q ending a pipe early would break it.)
# A package installed on the machine is replaced and purged only inside the overlays.
dpkg_ -i "$deb" || fail "dpkg -i $deb failed"
status=$(dpkg-query -W -f='${Status}' hostlens) || true
[ "$status" = 'install ok installed' ] || fail "hostlens is not installed"
files=$(dpkg-query -L hostlens)

# What the package puts where a desktop looks, and the program's drive probe.
probe=/usr/libexec/hostlens/hostlens-drive-probe
for f in /usr/bin/hostlens $probe /usr/share/applications/$id.desktop \
    /usr/share/metainfo/$id.metainfo.xml /usr/share/icons/hicolor/scalable/apps/$id.svg \
    /usr/share/man/man1/hostlens.1.gz /usr/share/doc/hostlens/copyright; do
    grep -qx "$f" <<<"$files" || fail "the package does not hold $f"
done
for size in 16 22 24 32 48 64 128 256; do
    grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" <<<"$files" ||
        fail "the package holds no ${size}x${size} icon"
done
[[ "$(file -L /usr/bin/hostlens)" == *', stripped'* ]] || fail "/usr/bin/hostlens is not stripped"
grep -qx 'License: MIT' /usr/share/doc/hostlens/copyright || fail "the copyright file names no MIT licence"
[ "$(man -w hostlens)" = /usr/share/man/man1/hostlens.1.gz ] || fail "man does not find hostlens(1)"
# Whether AppStream, its cache built afresh, knows the program.
appstream_knows() {
    local found
    appstreamcli refresh-cache --force >/dev/null
    found=$(appstreamcli get $id 2>/dev/null) || true
    grep -q "^Identifier: $id " <<<"$found"
}
appstream_knows || fail "AppStream does not find $id"
# Passing means no issue at all, not even a pedantic hint; the checks that need the network are
# those of the web addresses the metadata names.
for net in "" --no-net; do
    out=$(appstreamcli validate --pedantic --explain $net /usr/share/metainfo/$id.metainfo.xml 2>&1) &&
        ! grep -qE '^[EWIP]: ' <<<"$out" || { printf '%s\n' "$out" >&2; fail "the installed metadata does not pass --pedantic $net"; }
done

# The installed program on the X server: its window, its caption, its icon, and the class that
# the desktop entry's StartupWMClass matches it by.
log=${artifacts:-/tmp}/package-hostlens.log
DISPLAY=$display /usr/bin/hostlens >"$log" 2>&1 &
program=$!
win=""
for _ in $(seq 1 150); do
    win=$(DISPLAY=$display xdotool search --onlyvisible --pid "$program" --name '^Hostlens$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    kill -0 "$program" 2>/dev/null || { cat "$log" >&2; fail "/usr/bin/hostlens ended early"; }
    sleep 0.1
done
[ -n "$win" ] || { cat "$log" >&2; fail "/usr/bin/hostlens showed no window named Hostlens"; }
[ "$(DISPLAY=$display xdotool getwindowname "$win")" = Hostlens ] || fail "the window's caption is not Hostlens"
icon=$(DISPLAY=$display xprop -len 1000000 -id "$win" _NET_WM_ICON)
for size in 16 32 64; do
    grep -q "Icon ($size x $size)" <<<"$icon" || fail "the window carries no $size x $size icon"
done
class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/$id.desktop)
[[ "$(DISPLAY=$display xprop -id "$win" WM_CLASS)" == *"\"$class\"" ]] ||
    fail "the window's class is not $class, which the desktop entry names"
if [ -n "$artifacts" ]; then
    sleep 1.5 # a tick and a paint
    DISPLAY=$display import -window "$win" "$artifacts/package-main-window.png" || true
fi
kill -0 "$program" 2>/dev/null || fail "/usr/bin/hostlens ended while it was looked at"
# Drive C's report started the installed probe.
started=""
for child in $(cat /proc/"$program"/task/*/children 2>/dev/null); do
    [ "$(readlink /proc/"$child"/exe 2>/dev/null)" = "$probe" ] && started=$child
done
[ -n "$started" ] || fail "/usr/bin/hostlens did not start $probe"
kill "$program"
wait "$program" 2>/dev/null || true
program=""

# Removal leaves nothing of the package: every file is gone, and what is left of its folders
# belongs to other packages.
dpkg_ -r hostlens || fail "dpkg -r hostlens failed"
left=()
while IFS= read -r path; do
    [ "$path" = /. ] && continue # the root, which dpkg lists first
    [ -e "$path" ] || continue
    if [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done <<<"$files"
[ ${#left[@]} -eq 0 ] || fail "dpkg -r left behind: ${left[*]}"
dpkg_ -P hostlens || fail "dpkg -P hostlens failed"
if dpkg-query -W hostlens >/dev/null 2>&1; then
    fail "dpkg still knows hostlens after dpkg -P"
fi
compgen -G '/var/lib/dpkg/info/hostlens.*' >/dev/null && fail "dpkg's records of hostlens are left"
appstream_knows && fail "AppStream still finds $id after removal"
echo "package: installed, started, removed and purged, nothing left"

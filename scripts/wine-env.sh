#!/usr/bin/env bash
# Runs a command in the Wine environment of a Windows build tree:
#   scripts/wine-env.sh BUILD_DIR COMMAND [ARGS...]  e.g. ... build-windows/i686 ctest --test-dir build-windows/i686
# The environment: a private prefix in BUILD_DIR/wineprefix, made on first use (wineboot, Wine's
# fonts, the settings below), no Wine debug output, the test X server as display (one of its own
# when HOSTLENS_TEST_DISPLAY is not set: never the desktop's, since display tests switch modes),
# and one persistent wineserver for the whole command, so that each test program starts in
# milliseconds; it is stopped afterwards, which also ends anything a test left running.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR COMMAND [ARGS...]" >&2; exit 2; }
dir=$(cd "$1" && pwd)
shift

# As root, the run gets a mount namespace of its own: what its tests mount (the drive tests' slow
# FUSE filesystem) is seen by this run's Wine alone, and goes with it.
if [ "$(id -u)" = 0 ] && [ -z "${HOSTLENS_WINE_MOUNTS:-}" ] &&
    unshare --mount --propagation private true 2>/dev/null; then
    export HOSTLENS_WINE_MOUNTS=private
    exec unshare --mount --propagation private "$here/$(basename "$0")" "$dir" "$@"
fi

# No host menu entries for the shortcuts that installers make (Wine writes them into the
# user's home).
export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Where the link-opener stand-in writes what Wine asked it to open.
export HOSTLENS_WINE_LINK_LOG=$dir/wine-links.log
unset WINEARCH WINEPATH WINESERVER WINELOADER

xstate=
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$xstate" ]; then
        "$here/xserver.sh" stop "$xstate" || true
        rm -rf "$xstate"
    fi
}
trap cleanup EXIT

if [ -n "${HOSTLENS_TEST_DISPLAY:-}" ]; then
    export DISPLAY=$HOSTLENS_TEST_DISPLAY
else
    xstate=$(mktemp -d)
    read -r display kind < <("$here/xserver.sh" start "$xstate")
    export DISPLAY=$display HOSTLENS_TEST_DISPLAY=$display HOSTLENS_TEST_XSERVER=$kind
fi

log=$dir/wine-env.log
# A new prefix takes Wine most of half a minute to make. Each one made here is kept as it is
# then, in BUILD_DIR/wineprefix-fresh, and HOSTLENS_WINE_FRESH_PREFIX may name such a copy of
# another build to start from instead (hard links, but for the registry files, which Wine
# rewrites).
fresh=${HOSTLENS_WINE_FRESH_PREFIX:-}
if [ ! -f "$WINEPREFIX/.hostlens-ready" ]; then
    rm -rf "$WINEPREFIX"
    if [ -n "$fresh" ] && [ -f "$fresh/.hostlens-fresh" ] && cp -al "$fresh" "$WINEPREFIX" 2>/dev/null; then
        echo "wine-env.sh: the Wine prefix $WINEPREFIX starts as a copy of $fresh" >&2
        for file in system.reg user.reg userdef.reg; do
            cp --remove-destination "$fresh/$file" "$WINEPREFIX/$file"
        done
    else
        echo "wine-env.sh: making the Wine prefix $WINEPREFIX" >&2
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        (cd "$WINEPREFIX" && wineboot -i) >>"$log" 2>&1 </dev/null
        # Wine does not look for its own fonts where Debian puts them.
        cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
        wineserver -k >>"$log" 2>&1 || true
        wineserver -w >>"$log" 2>&1 || true
    fi
    rm -rf "$dir/wineprefix-fresh"
    if cp -al "$WINEPREFIX" "$dir/wineprefix-fresh" 2>/dev/null; then
        for file in system.reg user.reg userdef.reg; do
            cp --remove-destination "$WINEPREFIX/$file" "$dir/wineprefix-fresh/$file"
        done
        touch "$dir/wineprefix-fresh/.hostlens-fresh"
    else
        rm -rf "$dir/wineprefix-fresh"
    fi
    touch "$WINEPREFIX/.hostlens-ready"
fi

# What the build's tests set up in the prefix (the drive tests' drives, say): scripts run before
# Wine's services start, so that its drive manager finds what they made.
if [ -d "$dir/wine-setup" ]; then
    for script in "$dir"/wine-setup/*.sh; do
        [ -f "$script" ] && sh "$script" >>"$log" 2>&1
    done
fi

wineserver -p >>"$log" 2>&1 </dev/null

# The settings the tests rely on, with the build's own fragments, imported in one batch (each
# registry edit costs Wine most of a second) and only when they changed:
# - no window manager runs, so Wine manages its windows itself (else it waits 2 s on every hide
#   and draws no caption);
# - a crash ends the program with a backtrace instead of a dialog that waits for ever;
# - links and mail addresses go to a stand-in that writes them down.
reg=$dir/wine-settings.reg
{
    printf 'REGEDIT4\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"ShowCrashDialog"=dword:00000000\n\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]\n"Browsers"="%s"\n"Mailers"="%s"\n\n' \
        "$here/wine-link-opener.sh" "$here/wine-link-opener.sh"
    if [ -d "$dir/wine-registry" ]; then
        find "$dir/wine-registry" -name '*.reg' -print0 | sort -z | xargs -0 -r cat
    fi
} >"$reg.new"
if ! cmp -s "$reg.new" "$WINEPREFIX/.hostlens-settings.reg"; then
    # The 64-bit editor, so that keys are written where 64-bit Windows has them (the plain wine
    # command starts the 32-bit one, whose machine keys land in the 32-bit view).
    wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
    [ -x "$wine64" ] || wine64=wine
    (cd "$WINEPREFIX" && "$wine64" regedit /S "$(winepath -w "$reg.new")") >>"$log" 2>&1 </dev/null
    cp "$reg.new" "$WINEPREFIX/.hostlens-settings.reg"
    # The services read their settings (drive types among them) when they start: start anew.
    wineserver -k >>"$log" 2>&1 || true
    wineserver -p >>"$log" 2>&1 </dev/null
fi
mv "$reg.new" "$reg"

# Wine's own services start with the first program and outlive it, holding its output open;
# started here, they hold the log instead of a test's output, which ctest would wait on.
(cd "$WINEPREFIX" && wineboot) >>"$log" 2>&1 </dev/null

set +e
"$@"
rc=$?
set -e
exit "$rc"

#!/bin/sh
# scripts/wine-prefix-copy.sh on a small stand-in prefix: beside it on its own filesystem (Wine's
# files hard-linked, the registry files copied), into a tmpfs (another filesystem, where no link
# can reach), and with nowhere a link could be made (a real copy). Each copy must hold what the
# prefix holds, keep its registry files apart from the prefix's, and be gone once its script ends.
#   wine_prefix_copy_test.sh WORK_DIR      (WORK_DIR: on the build tree's filesystem)
# The tmpfs cases need a filesystem other than WORK_DIR's: /dev/shm where it is one, else a tmpfs
# mounted in a mount namespace of the test's own (as root). Exit 77: skipped.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
copier=$here/../../scripts/wine-prefix-copy.sh
work=$(mktemp -d "$1/prefix-copy-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

base=$work/base
mkdir -p "$base/drive_c/windows/system32" "$base/dosdevices"
echo dll >"$base/drive_c/windows/system32/kernel32.dll"
ln -s ../drive_c "$base/dosdevices/c:"
for reg in system.reg user.reg userdef.reg; do echo "WINE REGISTRY $reg" >"$base/$reg"; done

# Makes a copy into SCRATCH in a shell of its own, checks it there (how: linked, copied), and
# checks that it is gone once that shell has ended.
copy_and_check() { # scratch how
    (
        # shellcheck source=../../scripts/wine-prefix-copy.sh
        . "$copier"
        wine_prefix_copy "$base" "$1"
        copy=$1/prefix
        diff -r "$base" "$copy" >/dev/null || fail "$2: the copy differs from the prefix"
        [ -L "$copy/dosdevices/c:" ] || fail "$2: the drive link became a folder"
        dll=$copy/drive_c/windows/system32/kernel32.dll
        if [ "$2" = copied ]; then
            [ "$(stat -L -c %h "$dll")" = 1 ] || fail "copied: Wine's files are links"
        else
            [ "$(stat -L -c %i "$dll")" = "$(stat -c %i "$base/drive_c/windows/system32/kernel32.dll")" ] ||
                fail "$2: Wine's files are not linked to the prefix's"
        fi
        echo changed >>"$copy/system.reg"
        [ "$(cat "$base/system.reg")" = "WINE REGISTRY system.reg" ] ||
            fail "$2: writing the copy's registry changed the prefix's"
        readlink -f "$copy" >"$work/made"
    )
    [ ! -e "$1" ] || fail "$2: the scratch folder outlived its script"
    [ ! -e "$(cat "$work/made")" ] || fail "$2: the copy outlived its script"
    [ -z "$(find "$work" -maxdepth 1 -name 'base.copy-*')" ] || fail "$2: a copy beside the prefix is left"
    echo "ok: $2"
}

copy_and_check "$(mktemp -d "$work/scratch.XXXXXX")" linked

other=
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$work")" ]; then
    other=/dev/shm
fi
if [ -n "$other" ]; then
    copy_and_check "$(mktemp -d "$other/hostlens-prefix-copy.XXXXXX")" "linked beside the prefix"
elif [ "$(id -u)" != 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
    echo "skipped: no filesystem other than the build tree's to copy to (/dev/shm is not one)"
    exit 77
fi

# As root, in a mount namespace of its own: a tmpfs to copy to, and the prefix's folder made
# read-only, so that nothing can be linked anywhere and the copy is a real one.
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    HOSTLENS_COPIER=$copier HOSTLENS_BASE=$base HOSTLENS_WORK=$work unshare --mount --propagation private sh -eu -c '
        mkdir "$HOSTLENS_WORK/tmpfs"
        mount --bind -o ro "$HOSTLENS_WORK" "$HOSTLENS_WORK"
        mount -t tmpfs -o size=16m hostlens-test "$HOSTLENS_WORK/tmpfs"
        scratch=$HOSTLENS_WORK/tmpfs/scratch
        mkdir "$scratch"
        . "$HOSTLENS_COPIER"
        wine_prefix_copy "$HOSTLENS_BASE" "$scratch"
        diff -r "$HOSTLENS_BASE" "$scratch/prefix" >/dev/null
        [ ! -L "$scratch/prefix" ]
        [ "$(stat -c %h "$scratch/prefix/drive_c/windows/system32/kernel32.dll")" = 1 ]
    ' || fail "copied: no whole copy on a tmpfs when nothing could be linked"
    echo "ok: copied"
fi

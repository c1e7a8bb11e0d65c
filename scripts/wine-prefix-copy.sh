# shellcheck shell=sh
# A copy of a Wine prefix for a test that needs one of its own: settings no other test sees, or a
# Wine server started afresh. Sourced by sh and bash test scripts (run under scripts/wine-env.sh):
#   . scripts/wine-prefix-copy.sh
#   wine_prefix_copy BASE SCRATCH [COMMAND]
# makes SCRATCH/prefix a copy of the prefix BASE. A prefix holds over a gigabyte of Wine's own
# files, which no test changes, so the copy hard-links them, and copies only the registry files,
# which Wine rewrites. Where SCRATCH is on another filesystem than BASE (a tmpfs /tmp, a separate
# /home), links cannot reach it: the copy is then made beside BASE, on its filesystem, and
# SCRATCH/prefix points to it; where no link can be made at all, every file is copied. On exit
# the copy's Wine server is stopped and the copy and SCRATCH removed, after COMMAND (the script's
# own clean-up) has run; this takes the script's EXIT trap.

wine_prefix_copy() {
    wine_prefix_copy_scratch=$2
    wine_prefix_copy_beside=
    # shellcheck disable=SC2064 # the command is fixed now; the rest is read when the trap runs
    trap "${3:+$3; }wine_prefix_copy_remove" EXIT
    if ! cp -al "$1" "$2/prefix" 2>/dev/null; then
        rm -rf "$2/prefix"
        wine_prefix_copy_beside=$(mktemp -d "$1.copy-XXXXXX" 2>/dev/null) || wine_prefix_copy_beside=
        if [ -n "$wine_prefix_copy_beside" ] &&
            cp -al "$1/." "$wine_prefix_copy_beside/" 2>/dev/null; then
            ln -s "$wine_prefix_copy_beside" "$2/prefix"
        else
            [ -z "$wine_prefix_copy_beside" ] || rm -rf "$wine_prefix_copy_beside"
            wine_prefix_copy_beside=
            cp -a "$1" "$2/prefix"
        fi
    fi
    for wine_prefix_copy_file in system.reg user.reg userdef.reg; do
        cp --remove-destination "$1/$wine_prefix_copy_file" "$2/prefix/$wine_prefix_copy_file"
    done
}

wine_prefix_copy_remove() {
    WINEPREFIX="$wine_prefix_copy_scratch/prefix" wineserver -k >/dev/null 2>&1 || true
    [ -z "$wine_prefix_copy_beside" ] || rm -rf "$wine_prefix_copy_beside"
    rm -rf "$wine_prefix_copy_scratch"
}

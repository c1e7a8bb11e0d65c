# shellcheck shell=sh
# A copy of a Wine prefix for a test that needs one of its own: settings no other test sees, or a
# Wine server started afresh. Sourced by sh and bash test scripts (run under scripts/wine-env.sh):
#   . scripts/wine-prefix-copy.sh
#   wine_prefix_copy BASE SCRATCH [COMMAND]
# makes SCRATCH/prefix a copy of the prefix BASE, hard links but for the registry files, which
# Wine rewrites and so are copied. On exit the copy's Wine server is stopped and SCRATCH removed,
# after COMMAND (the script's own clean-up) has run; this takes the script's EXIT trap.

wine_prefix_copy() {
    wine_prefix_copy_scratch=$2
    # shellcheck disable=SC2064 # the command is fixed now; the rest is read when the trap runs
    trap "${3:+$3; }wine_prefix_copy_remove" EXIT
    cp -al "$1" "$2/prefix"
    for wine_prefix_copy_file in system.reg user.reg userdef.reg; do
        cp --remove-destination "$1/$wine_prefix_copy_file" "$2/prefix/$wine_prefix_copy_file"
    done
}

wine_prefix_copy_remove() {
    WINEPREFIX="$wine_prefix_copy_scratch/prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$wine_prefix_copy_scratch"
}

#!/usr/bin/env bash
# The program's command line, answered without a display: --help and --version on standard
# output with status 0, anything else refused in one line on standard error with status 2, and a
# start with no display to open ended in one line with status 1 (not Qt's abort).
#   check_command_line.sh PROGRAM VERSION
set -uo pipefail
program=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A display number no server listens on (nor one whose /tmp is not this one, on its abstract
# socket).
unused=99
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ] ||
    grep -q "@/tmp/.X11-unix/X$unused\$" /proc/net/unix 2>/dev/null; do
    unused=$((unused + 1))
done

# run DISPLAY ARGUMENTS...: the program with no display of any kind but the one given
run() {
    local display=$1
    shift
    local env_=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE)
    [ -n "$display" ] && env_+=("DISPLAY=$display")
    status=0
    timeout 60 "${env_[@]}" "$program" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
    out=$(cat "$scratch/out") err=$(cat "$scratch/err")
}

# expect NAME STATUS STDOUT_PATTERN STDERR_PATTERN (bash patterns over the whole text)
expect() {
    [ "$status" = "$2" ] || fail "$1: status $status, not $2 (stderr: $err)"
    # shellcheck disable=SC2053
    [[ $out == $3 ]] || fail "$1: standard output is '$out'"
    # shellcheck disable=SC2053
    [[ $err == $4 ]] || fail "$1: standard error is '$err'"
}

help='Usage: hostlens \[--help | --version\]
*  --help *
*  --version *'
for args in "--help" "--help --version" "--help --help"; do
    # shellcheck disable=SC2086
    run "" $args
    expect "hostlens $args" 0 "$help" ""
done
for args in "--version" "--version --help"; do
    # shellcheck disable=SC2086
    run "" $args
    expect "hostlens $args" 0 "Hostlens $version" ""
done

usage="hostlens: unknown argument '*'; usage: hostlens \\[--help | --version\\]"
for args in "-h" "--helpx" "-v" "foo" "--version foo" "-display :0" "--" "-session"; do
    # shellcheck disable=SC2086
    run "" $args
    expect "hostlens $args" 2 "" "$usage"
    bad=${args##* }
    [ "$args" = "-display :0" ] && bad=-display
    [[ $err == *"'$bad'"* ]] || fail "hostlens $args: the refusal does not name '$bad': $err"
done
run "" ""
expect "hostlens ''" 2 "" "$usage"

# No display: one line that says so and how to get one; a session manager's restart arguments
# go on to Qt and meet the same end.
for display in "" ":$unused"; do
    for args in "" "-session 1a2b3c"; do
        # shellcheck disable=SC2086
        run "$display" $args
        expect "DISPLAY='$display' hostlens $args" 1 "" "hostlens: *DISPLAY*"
        [ "$(wc -l <"$scratch/err")" = 1 ] || fail "DISPLAY='$display' hostlens $args: not one line: $err"
        if [ -n "$display" ]; then
            [[ $err == *"'$display'"* ]] || fail "the line does not name the display $display: $err"
        else
            [[ $err == *"DISPLAY is not set"* ]] || fail "the line does not say DISPLAY is not set: $err"
        fi
    done
done

[ "$failures" = 0 ] || exit 1
echo "the command line is answered without a display"

#!/usr/bin/env bash
# hostlens.exe under Wine on the test X server, driven as a person would: keys through xdotool,
# the screen read back with xrandr, screenshots, and window_probe (Win32 calls from another
# program) for the texts in the fields.
#   hostlens_e2e.sh SCENARIO       (run by ctest inside scripts/wine-env.sh)
# Needs HOSTLENS_WINE (the Wine loader of the program's width), HOSTLENS_EXE, HOSTLENS_PROBE,
# HOSTLENS_ARTIFACTS, HOSTLENS_CONVERT (ImageMagick), HOSTLENS_ICON_XPM (the picture the icon is
# made from), HOSTLENS_MANIFEST_ARCH (the build's x86 or amd64), DISPLAY and WINEPREFIX. Exit 77:
# skipped.
#
# Where Wine is not Windows, and these tests bend around it (each place is marked "Wine:"):
# - the pixel figures are those of 96 dpi, Wine's default (one scenario sets 120 in a prefix of
#   its own), and the work area is the whole screen, since no task bar runs;
# - with no window manager Wine draws the frames itself, so an X window is the whole Win32 window;
# - drive Z: is Wine's own mapping of the Unix root, so it is the drive that surely exists;
# - with no window manager, a window is activated by a click on its caption (see activate);
# - a program is started with the Wine loader of its own width, so that the process started is
#   the program (the other loader would start it again as another process, through start.exe,
#   and the window would not be that process's, nor would it end with it).
# A kept mode stays after the program ends, so each scenario puts the X server back in its start
# mode.
set -euo pipefail
scenario=${1:?scenario}
: "${HOSTLENS_WINE:?}" "${HOSTLENS_EXE:?}" "${HOSTLENS_PROBE:?}" "${HOSTLENS_ARTIFACTS:?}" "${DISPLAY:?}"
: "${HOSTLENS_CONVERT:?}" "${HOSTLENS_ICON_XPM:?}" "${HOSTLENS_MANIFEST_ARCH:?}"
mkdir -p "$HOSTLENS_ARTIFACTS"
log=$HOSTLENS_ARTIFACTS/wine-e2e-$scenario.log
: >"$log"

# Each control the tests read, by its place in the client area at 96 dpi: the design's twips
# over 15, group boxes' children offset by their group box (Frame1 at 0, 240; Frame2 at 232, 240).
lblWinnam="120 8 361 25"
lblCompname="120 32 305 49"
lblDate="440 8 521 25"
lblTime="528 8 601 25"
lblTotmem="120 128 187 145"
txtDrvlt="72 264 97 283"
lblDrive="72 296 205 315"
lblSN="72 320 205 339"
lblFree="72 344 205 363"
lblTot="72 368 205 387"
Combo1="336 264 545 285"
cmbStartres="336 320 545 341"
cmdWindowsUpdate="0 432 113 457"
ClientSize="604 463"

pid=
output=$(xrandr | awk '/ connected/ { print $1; exit }')
StartMode=1024x768

note() { echo "$*" | tee -a "$log"; }
fail() {
    note "FAIL: $*"
    exit 1
}
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    xrandr --output "$output" --mode "$StartMode" 2>/dev/null || true
}
trap cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

probe() { "$HOSTLENS_WINE" "$HOSTLENS_PROBE" "$@" 2>>"$log" | tr -d '\r'; }
facts() { probe window Hostlens; }
# The text of the control at a place ("L T R B") in the facts given on stdin.
field() { awk -v at="$1" '$1 == "control" && ($3 " " $4 " " $5 " " $6) == at {
    sub(/^[^|]*\|/, ""); print; exit }'; }
text_of() { facts | field "$1"; }
boxes() { probe boxes Hostlens; }
no_box() { [ -z "$(boxes)" ]; }
has_box() { boxes | grep -qF "|$1"; }
screen_size() { xrandr | sed -n 's/.* current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'; }
# "1024x768" from a mode list entry "1024 x 768, ...".
size_of() { sed -n 's/^\([0-9]*\) x \([0-9]*\),.*/\1x\2/p' <<<"$1"; }
# The program's own X windows by their names (another program's boxes may be on the screen too).
windows_named() { xdotool search --all --pid "$pid" --onlyvisible --name "^$1\$" 2>/dev/null || true; }
main_id() { windows_named Hostlens | head -n 1; }
box_id() { windows_named Hostlens | grep -vx "$main" | head -n 1; }

start() {
    if [ "${HOSTLENS_TEST_XSERVER:-}" = xorg ]; then
        xrandr --output "$output" --mode "$StartMode"
    fi
    "$HOSTLENS_WINE" "$HOSTLENS_EXE" >>"$log" 2>&1 &
    pid=$!
    wait_until 30 eval '[ "$(facts | head -n 1)" = "count 1" ]' || fail "no main window"
    # Wine maps the X window and names its process a moment after the Win32 window exists.
    wait_until 10 eval 'main=$(main_id); [ -n "$main" ]' || fail "the main window has no X window"
}

# Wine: with no window manager, Wine activates one of its windows when it is clicked, not when
# the X focus moves to it; a click on the middle of its caption bar does that and nothing else.
activate() { # X window id
    local width
    width=$(xwininfo -id "$1" | awk '/ Width:/ { print $2 }')
    xdotool mousemove --window "$1" $((width / 2)) 8 click 1
}

# Keys to the main window, or to the window given with -w ID.
keys() {
    if [ "$1" = -w ]; then
        activate "$2"
        shift 2
    elif ! facts | grep -qx 'foreground yes'; then
        activate "$main"
        wait_until 5 eval 'facts | grep -qx "foreground yes"' || fail "cannot activate the main window"
    fi
    sleep 0.2
    xdotool key --delay 80 "$@"
    sleep 0.3
}

focus_is() { facts | grep -qx "focus $1"; }
# True when the control at a place ("L T R B") shows the text, or any text.
shows() { [ "$(text_of "$1")" = "$2" ]; }
shows_some() { [ -n "$(text_of "$1")" ]; }
# The report of a drive that is not there: the letter, "not found" and no figures.
shows_missing_drive() { # letter
    local f
    f=$(facts)
    [ "$(field "$txtDrvlt" <<<"$f")" = "$1" ] && [ "$(field "$lblDrive" <<<"$f")" = "not found" ] &&
        [ -z "$(field "$lblSN" <<<"$f")$(field "$lblFree" <<<"$f")$(field "$lblTot" <<<"$f")" ]
}

expect_eq() { # what expected actual
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# Answers the warning with OK, then waits for the question.
pass_the_warning() {
    wait_until 10 has_box "Your screen settings will change" || fail "no warning box"
    keys -w "$(box_id)" Return
    wait_until 10 has_box "Keep current setting?" || fail "no question box"
}

answer_question() { # key
    keys -w "$(box_id)" "$1"
    wait_until 10 no_box || fail "the question box stays"
}

# Moves Combo1 (which has the focus) down to the first entry of another screen size; prints it.
pick_other_size() {
    local from=$1 entry i
    for i in $(seq 1 40); do
        keys Down
        entry=$(text_of "$Combo1")
        if [ -n "$(size_of "$entry")" ] && [ "$(size_of "$entry")" != "$from" ]; then
            echo "$entry"
            return 0
        fi
    done
    return 1
}

switching_needed() {
    if [ "${HOSTLENS_TEST_XSERVER:-}" != xorg ]; then
        echo "skipped: the test X server is Xvfb, whose one mode cannot be switched"
        exit 77
    fi
}

case $scenario in
startup)
    start
    f=$(facts)
    note "$f"
    expect_eq caption Hostlens "$(xdotool getwindowname "$main")"
    # Wine: 96 dpi, so the client area is the design's 9060 x 6945 twips over 15.
    expect_eq "client size" "$ClientSize" "$(awk '$1 == "client" { print $4, $5 }' <<<"$f")"
    # Wine: the X window is the whole frame, drawn by Wine.
    read -r fl ft fr fb < <(awk '$1 == "frame" { print $2, $3, $4, $5 }' <<<"$f")
    expect_eq "X window size" "$((fr - fl)) $((fb - ft))" \
        "$(xwininfo -id "$main" | awk '/ Width:/ { w = $2 } / Height:/ { h = $2 } END { print w, h }')"
    # Centred on the work area as the program sees it, within a pixel. Wine: the work area is the
    # whole screen (no task bar), as Wine last heard of its size.
    read -r wl wt wr wb < <(awk '$1 == "workarea" { print $2, $3, $4, $5 }' <<<"$f")
    [ $((fl + fr - wl - wr)) -ge -1 ] && [ $((fl + fr - wl - wr)) -le 1 ] &&
        [ $((ft + fb - wt - wb)) -ge -1 ] && [ $((ft + fb - wt - wb)) -le 1 ] ||
        fail "not centred: frame $fl $ft $fr $fb in the work area $wl $wt $wr $wb"
    focus_is "$cmdWindowsUpdate" || fail "the first focus is not on Windows Update"
    # The load handler filled the fields with Wine's facts.
    grep -q ' / ' <<<"$(field "$lblWinnam" <<<"$f")" || fail "no Windows name"
    [ -n "$(field "$lblCompname" <<<"$f")" ] || fail "no computer name"
    [ "$(field "$lblDate" <<<"$f")" != Date ] || fail "the date field shows its design text"
    [ "$(field "$lblTime" <<<"$f")" != Time ] || fail "the time field shows its design text"
    [[ "$(field "$lblTotmem" <<<"$f")" =~ ^[0-9]+$ ]] || fail "total memory is not plain digits"
    expect_eq "drive letter" C "$(field "$txtDrvlt" <<<"$f")"
    expect_eq "drive C" "Hard Disk" "$(field "$lblDrive" <<<"$f")"
    [ -n "$(field "$cmbStartres" <<<"$f")" ] || fail "the start list has no selection"
    # Once a second the time moves on.
    time0=$(field "$lblTime" <<<"$f")
    wait_until 5 eval '[ "$(text_of "$lblTime")" != "$time0" ]' || fail "the time stands still"
    import -window root "$HOSTLENS_ARTIFACTS/wine-main-window.png"
    note "screenshot: $HOSTLENS_ARTIFACTS/wine-main-window.png"
    # The window carries the program's own 32 x 32 icon: its pixels are the XPM's.
    icon=$(xprop -id "$main" -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON |
        sed 's/.* = //' | tr -d ' ' | tr ',' '\n' | head -n 1026)
    expect_eq "icon size" "32 32" "$(head -n 2 <<<"$icon" | paste -sd ' ')"
    argb() { awk '{ printf "%.0f\n", $1 < 16777216 ? 0 : $1 }'; } # every transparent pixel alike
    "$HOSTLENS_CONVERT" "$HOSTLENS_ICON_XPM" -depth 8 RGBA:- | od -An -v -tu1 |
        tr -s ' ' '\n' | sed '/^$/d' | paste -d ' ' - - - - |
        awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }' | argb >"$log.icon-expected"
    tail -n +3 <<<"$icon" | argb | cmp -s - "$log.icon-expected" ||
        fail "the window icon is not the program's picture"
    expect_eq "file version" 1.0.0.0 "$(probe version "$(winepath -w "$HOSTLENS_EXE")")"
    # Wine: it runs a program whatever its manifest's processor architecture; Windows does not.
    expect_eq "manifest's processor architecture" "$HOSTLENS_MANIFEST_ARCH" \
        "$(probe manifest "$(winepath -w "$HOSTLENS_EXE")" |
            sed -n 's/.*<assemblyIdentity .*processorArchitecture="\([^"]*\)".*/\1/p')"
    # Ctrl+Q, and the program ends with its only window.
    keys ctrl+q
    wait_until 10 eval '! kill -0 "$pid" 2>/dev/null' || fail "still running after Ctrl+Q"
    wait "$pid" || fail "exit status $?"
    pid=
    ;;
drive-letters)
    start
    keys z # Wine: Z: is the Unix root
    # Each wait gives the program time to answer; the check after it says what is wrong.
    wait_until 10 shows "$txtDrvlt" Z || true
    expect_eq "letter" Z "$(text_of "$txtDrvlt")"
    wait_until 10 shows "$lblDrive" "Hard Disk" || true
    expect_eq "drive Z" "Hard Disk" "$(text_of "$lblDrive")"
    wait_until 10 shows_some "$lblTot" || true
    [ -n "$(text_of "$lblTot")" ] || fail "no size for drive Z"
    keys 5 space period # no letters: the report stays
    expect_eq "letter after other keys" Z "$(text_of "$txtDrvlt")"
    keys q
    wait_until 10 shows_missing_drive Q || true
    f=$(facts)
    expect_eq "letter" Q "$(field "$txtDrvlt" <<<"$f")"
    expect_eq "drive Q" "not found" "$(field "$lblDrive" <<<"$f")"
    for at in "$lblSN" "$lblFree" "$lblTot"; do
        expect_eq "field at $at" "" "$(field "$at" <<<"$f")"
    done
    sleep 1.5 # a tick repeats the failing report
    expect_eq "drive Q after a tick" "not found" "$(text_of "$lblDrive")"
    kill -0 "$pid" || fail "the program ended"
    ;;
change-keep-restore)
    switching_needed
    start
    startEntry=$(text_of "$Combo1")
    expect_eq "start entry" "$StartMode" "$(size_of "$startEntry")"
    keys Tab Tab # Windows Update, Change, Combo1
    wait_until 10 focus_is "$Combo1" || true
    focus_is "$Combo1" || fail "Tab Tab does not reach the mode list"
    picked=$(pick_other_size "$StartMode") || fail "the list holds no other screen size"
    keys shift+Tab space # Change
    pass_the_warning
    expect_eq "screen while asking" "$(size_of "$picked")" "$(screen_size)"
    answer_question Return # Yes, the default
    expect_eq "screen kept" "$(size_of "$picked")" "$(screen_size)"
    f=$(facts)
    expect_eq "working list" "$picked" "$(field "$Combo1" <<<"$f")"
    expect_eq "start list" "$startEntry" "$(field "$cmbStartres" <<<"$f")"
    # Restore to start, two tabs on from Change; keep it.
    keys Tab Tab space
    pass_the_warning
    answer_question Return
    wait_until 10 eval '[ "$(screen_size)" = "$StartMode" ]' || fail "not back in the start mode"
    expect_eq "working list after restore" "$picked" "$(text_of "$Combo1")"
    ;;
change-escape)
    switching_needed
    start
    startEntry=$(text_of "$Combo1")
    keys Tab Tab
    picked=$(pick_other_size "$StartMode") || fail "the list holds no other screen size"
    keys shift+Tab space
    pass_the_warning
    expect_eq "screen while asking" "$(size_of "$picked")" "$(screen_size)"
    answer_question Escape # Cancel: not Yes, so back
    wait_until 10 eval '[ "$(screen_size)" = "$StartMode" ]' || fail "the refused mode stays"
    expect_eq "working list" "$startEntry" "$(text_of "$Combo1")"
    # The main window is active again after the boxes, so a letter typed now reaches it, with no
    # click first (xdotool types into the X focus, which Wine gives its active window).
    wait_until 5 eval 'facts | grep -qx "foreground yes"' ||
        fail "no window of the program is active after the boxes"
    xdotool key --delay 80 z
    wait_until 10 shows "$txtDrvlt" Z || fail "a letter typed after the boxes was lost"
    ;;
about)
    start
    about_count() { windows_named 'About Hostlens' | wc -l; }
    keys F10 Right Return # the menu bar, its second item: About
    wait_until 10 eval '[ "$(about_count)" = 1 ]' || fail "no About dialog"
    keys F10 Right Return # again, from the main window: the same dialog comes forward
    wait_until 5 eval 'probe window "About Hostlens" | grep -qx "foreground yes"' ||
        fail "the second About command did not bring the dialog forward"
    expect_eq "About dialogs" 1 "$(about_count)"
    about=$(windows_named 'About Hostlens' | head -n 1)
    # Ctrl+Q closes the main window; the About dialog keeps the program running.
    keys ctrl+q
    wait_until 10 eval '[ -z "$(main_id)" ]' || fail "the main window stays after Ctrl+Q"
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the program ended with the About dialog open"
    expect_eq "About dialogs" 1 "$(about_count)"
    keys -w "$about" Escape
    wait_until 10 eval '! kill -0 "$pid" 2>/dev/null' || fail "still running with no window"
    wait "$pid" || fail "exit status $?"
    pid=
    ;;
dpi-120)
    # 120 dots per inch, set in a copy of the test prefix with a Wine server of its own, so no
    # other test sees it: the program declares itself dpi-aware and scales its design by 1.25.
    scratch=$(mktemp -d)
    # shellcheck source=../../../scripts/wine-prefix-copy.sh
    . "$(dirname "$0")/../../../scripts/wine-prefix-copy.sh"
    wine_prefix_copy "$WINEPREFIX" "$scratch" cleanup
    export WINEPREFIX=$scratch/prefix
    # Its server runs until the clean-up stops it. Started by regedit instead, it would end a few
    # seconds after regedit, and the program, started just then, would find its connection reset.
    wineserver -p </dev/null >>"$log" 2>&1
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:00000078\n\n' \
        >"$scratch/dpi.reg"
    "$HOSTLENS_WINE" regedit /S "$(winepath -w "$scratch/dpi.reg")" >>"$log" 2>&1
    start
    f=$(facts)
    # 9060 x 6945 twips at 120 dpi; lblTot at 1080, 3600 + 1920, 2000 x 285 twips.
    expect_eq "client size at 120 dpi" "755 579" "$(awk '$1 == "client" { print $4, $5 }' <<<"$f")"
    [ -n "$(field "90 460 257 484" <<<"$f")" ] || fail "no total size at lblTot's place at 120 dpi"
    import -window root "$HOSTLENS_ARTIFACTS/wine-main-window-120dpi.png"
    ;;
*)
    fail "no scenario $scenario"
    ;;
esac
note "ok: $scenario"

#!/usr/bin/env bash
# The setup program and the Windows Installer package under Wine, as an administrator deploys
# them: a silent install into a prefix of the test's own (a copy of the test prefix, in which no
# Hostlens has been installed), the files, the Start-menu shortcut and every value of the Apps &
# features entry, the installed program's window, a silent uninstall that leaves the prefix as it
# found it (its files and registry keys compared before and after), an upgrade from an older
# version, and a downgrade refused.
#   installer_test.sh setup|msi       (run by ctest inside scripts/wine-env.sh)
# Needs HOSTLENS_ARCH (i686 or x86_64), HOSTLENS_PACKAGE and HOSTLENS_OLDER_PACKAGE (this
# version's package and an older one's), HOSTLENS_ZIP (this version's zip, with the program the
# packages hold), HOSTLENS_VERSION and HOSTLENS_OLDER_VERSION,
# HOSTLENS_WINE (the loader of the program's width), HOSTLENS_WINE32 and HOSTLENS_WINE64,
# HOSTLENS_PROBE (window_probe), HOSTLENS_ARTIFACTS, DISPLAY and WINEPREFIX.
#
# Where Wine is not Windows, and the test bends around it (each place is marked "Wine:"):
# - a Wine server whose services started with no display cannot show a window later, so the
#   installs run headless, then the server is stopped and the program started with a display;
# - an exit code reaches Linux cut to 8 bits (1603 reads 67, 1638 reads 102);
# - Wine quotes every argument that holds a blank, which the setup program's uninstaller does
#   not take, so the entry's uninstall command is run from a batch file, as Windows runs it;
# - the NSIS uninstaller copies itself to the temporary folder, starts that copy and returns at
#   once, so the test waits for the install folder and the entry to go; the copy itself is left
#   for the next restart to delete, as on Windows, so the temporary folders are not compared;
# - Windows Installer under Wine puts a per-machine shortcut into the user's Start menu, counts no
#   EstimatedSize and names no DisplayIcon (it keeps the icon), so either Start menu will do and
#   neither value is checked.
set -euo pipefail
kind=${1:?setup or msi}
: "${HOSTLENS_ARCH:?}" "${HOSTLENS_PACKAGE:?}" "${HOSTLENS_OLDER_PACKAGE:?}" "${HOSTLENS_VERSION:?}"
: "${HOSTLENS_OLDER_VERSION:?}" "${HOSTLENS_WINE:?}" "${HOSTLENS_WINE32:?}" "${HOSTLENS_WINE64:?}"
: "${HOSTLENS_ZIP:?}" "${HOSTLENS_PROBE:?}" "${HOSTLENS_ARTIFACTS:?}" "${DISPLAY:?}" "${WINEPREFIX:?}"
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$HOSTLENS_ARTIFACTS"
log=$HOSTLENS_ARTIFACTS/wine-installer-$kind.log
: >"$log"

pid=
note() { echo "$*" | tee -a "$log"; }
fail() {
    note "FAIL: $*"
    exit 1
}
expect_eq() { # what expected actual
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}
scratch=$(mktemp -d)
# shellcheck source=../../scripts/wine-prefix-copy.sh
. "$here/../../scripts/wine-prefix-copy.sh"
wine_prefix_copy "$WINEPREFIX" "$scratch" cleanup
export WINEPREFIX=$scratch/prefix
drive_c=$WINEPREFIX/drive_c

if [ "$HOSTLENS_ARCH" = x86_64 ]; then
    view=/reg:64 folder='C:\Program Files\Hostlens' name="Hostlens (64-bit)"
else
    view=/reg:32 folder='C:\Program Files (x86)\Hostlens' name=Hostlens
fi
host_folder=$drive_c/${folder#C:\\}
host_folder=${host_folder//\\//}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

headless() { env -u DISPLAY "$@"; }
# Ends the copy's Wine server, which also writes its registry to the files the snapshot reads.
stop_wine() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}
# A Windows command's exit code as it reaches Linux. Wine: cut to 8 bits.
code() { echo $(($1 % 256)); }
run() { # command...: its exit code, its output in the log
    local rc=0
    "$@" >>"$log" 2>&1 </dev/null || rc=$?
    echo "$rc"
}

# What the prefix holds: its files (but the temporary folders), the keys of its Software
# branches (the machine's and the user's: where installers write), and every registry line naming
# Hostlens (the test prefix has some of its own: its fixtures). Wine: the machine's System branch
# is Wine's record of the devices, the display and the network, rewritten whenever its services
# start (and with or without a display), so it is not compared.
snapshot() { # file
    stop_wine
    {
        (cd "$drive_c" && find . \( -path ./windows/temp -o -path './users/*/Temp' \) -prune -o -print) |
            LC_ALL=C sort
        grep -h '^\[Software\\' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" |
            sed 's/\] [0-9]*$/]/' | LC_ALL=C sort
        grep -hi hostlens "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | LC_ALL=C sort
    } >"$1"
}

# Wine's own changes to a prefix, whatever runs in it: it rewrites its network cards' keys at
# every start, and the font keys of a registry view when it first refreshes that view's font list
# (the 32-bit view's may come with a 64-bit package). And the parent keys and the folder of Windows Installer's records, which Wine makes
# with the first package and which Windows has from the start: they stay, empty, after the
# package goes.
wine_churn=$scratch/wine-churn
cat >"$wine_churn" <<'CHURN'
./windows/Installer
[Software\\Classes\\Installer\\Features]
[Software\\Classes\\Installer\\Products]
[Software\\Classes\\Installer\\UpgradeCodes]
[Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes]
[Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Components]
[Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products]
CHURN
same_as_before() { # before after what
    local changes
    changes=$(diff "$1" "$2" | sed -n 's/^[<>] //p' | grep -vxF -f "$wine_churn" |
        grep -v -e 'NetworkCards' -e 'CurrentVersion\\\\Fonts]' || true)
    [ -z "$changes" ] || fail "$3 left the prefix changed:
$changes"
}

# The entry's values, one "name|value" line each.
entry_values() { # key name
    "$HOSTLENS_WINE64" reg query "$uninstall_key\\$1" "$view" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    \([^ ]*\)    REG_[A-Z_]*    \(.*\)$/\1|\2/p; s/^    \([^ ]*\)    REG_[A-Z_]*$/\1|/p'
}
value_of() { # values name
    sed -n "s/^$2|//p" <<<"$1"
}
# How many entries name Hostlens (by their DisplayName).
hostlens_entries() {
    "$HOSTLENS_WINE64" reg query "$uninstall_key" /s "$view" 2>/dev/null | tr -d '\r' |
        grep -c '^    DisplayName    REG_SZ    Hostlens' || true
}

check_files() {
    for file in hostlens.exe README.txt LICENSE.txt; do
        [ -f "$host_folder/$file" ] || fail "no $file in $folder"
    done
    unzip -p "$HOSTLENS_ZIP" hostlens.exe | cmp -s - "$host_folder/hostlens.exe" ||
        fail "the installed hostlens.exe is not the one packed"
}

# The shortcut, in the all-users Start menu, names the installed program. Wine: Windows
# Installer puts it into the user's.
check_shortcut() {
    local lnk found=
    for lnk in "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk" \
        "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/"$name.lnk"; do
        [ -f "$lnk" ] || continue
        found=$lnk
        [ "$kind" = msi ] || [[ "$lnk" == "$drive_c/ProgramData/"* ]] ||
            fail "the shortcut is not the all users' one: $lnk"
    done
    [ -n "$found" ] || fail "no Start-menu shortcut $name.lnk"
    strings -a "$found" | grep -qF "$folder\\hostlens.exe" ||
        fail "the shortcut does not start $folder\\hostlens.exe"
}

# The installed program, started as the shortcut starts it, shows its window. Wine: headless
# first, so the server starts again with the display.
check_runs() {
    stop_wine
    (cd "$host_folder" && exec "$HOSTLENS_WINE" "$folder\\hostlens.exe") >>"$log" 2>&1 </dev/null &
    pid=$!
    local i
    for i in $(seq 1 150); do
        if [ "$("$HOSTLENS_WINE" "$HOSTLENS_PROBE" window Hostlens 2>/dev/null | tr -d '\r' | head -n 1)" = "count 1" ]; then
            break
        fi
        kill -0 "$pid" 2>/dev/null || fail "the installed program ended without a window"
        sleep 0.2
    done
    [ "$i" -lt 150 ] || fail "the installed program shows no window"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

# The setup program's half.
setup_entry=Hostlens
setup_install() { # package: exit code
    run headless "$HOSTLENS_WINE32" "$1" /S
}
setup_uninstall() {
    local command
    command=$(value_of "$(entry_values "$setup_entry")" QuietUninstallString)
    expect_eq "QuietUninstallString" "\"$folder\\uninstall.exe\" /S" "$command"
    printf '%s\r\n' "$command" >"$drive_c/hostlens-uninstall.bat"
    expect_eq "uninstall" 0 "$(run headless "$HOSTLENS_WINE64" cmd /c 'C:\hostlens-uninstall.bat')"
    rm -f "$drive_c/hostlens-uninstall.bat"
    # Wine: the copy it started goes on after it returned; done once the folder and the entry
    # are gone, which it removes in that order.
    local i
    for i in $(seq 1 100); do
        if [ ! -e "$host_folder" ] && [ -z "$(entry_values "$setup_entry")" ]; then
            return 0
        fi
        sleep 0.3
    done
    fail "$folder or its entry is still there 30 s after the uninstaller returned"
}
setup_check_entry() { # version
    local v
    v=$(entry_values "$setup_entry")
    note "$v"
    expect_eq DisplayName "$name" "$(value_of "$v" DisplayName)"
    expect_eq DisplayVersion "$1" "$(value_of "$v" DisplayVersion)"
    expect_eq Publisher "The Hostlens developers" "$(value_of "$v" Publisher)"
    expect_eq DisplayIcon "$folder\\hostlens.exe,0" "$(value_of "$v" DisplayIcon)"
    expect_eq InstallLocation "$folder" "$(value_of "$v" InstallLocation)"
    expect_eq UninstallString "\"$folder\\uninstall.exe\"" "$(value_of "$v" UninstallString)"
    expect_eq QuietUninstallString "\"$folder\\uninstall.exe\" /S" "$(value_of "$v" QuietUninstallString)"
    expect_eq NoModify 0x1 "$(value_of "$v" NoModify)"
    expect_eq NoRepair 0x1 "$(value_of "$v" NoRepair)"
    # Kilobytes: about the size of the four files.
    local kb files
    kb=$(($(value_of "$v" EstimatedSize)))
    files=$(($(du -k -c "$host_folder"/* | tail -n 1 | cut -f1)))
    [ "$kb" -gt $((files / 2)) ] && [ "$kb" -le $((files * 2)) ] ||
        fail "EstimatedSize $kb KB for $files KB of files"
    [ -f "$host_folder/uninstall.exe" ] || fail "no uninstall.exe in $folder"
}
setup_refused=$(code 1638)

# The Windows Installer package's half.
product_code() { # package
    msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'
}
msi_install() { # package: exit code
    run headless "$HOSTLENS_WINE64" msiexec /i "$(winepath -w "$1")" /qn
}
msi_uninstall() {
    expect_eq "uninstall" 0 "$(run headless "$HOSTLENS_WINE64" msiexec /x "$(product_code "$HOSTLENS_PACKAGE")" /qn)"
}
msi_check_entry() { # version package
    local v code
    code=$(product_code "$2")
    v=$(entry_values "$code")
    note "$v"
    expect_eq DisplayName "$name" "$(value_of "$v" DisplayName)"
    expect_eq DisplayVersion "$1" "$(value_of "$v" DisplayVersion)"
    expect_eq Publisher "The Hostlens developers" "$(value_of "$v" Publisher)"
    expect_eq InstallLocation "$folder\\" "$(value_of "$v" InstallLocation)"
    expect_eq UninstallString "MsiExec.exe /X$code" "$(value_of "$v" UninstallString)"
    # Wine: the package's icon is kept where Windows keeps it, but the entry does not name it.
    local icon
    icon=$(value_of "$v" DisplayIcon)
    [ -z "$icon" ] || expect_eq DisplayIcon "C:\\windows\\Installer\\$code\\hostlens.ico" "$icon"
    [ -f "$drive_c/windows/Installer/$code/hostlens.ico" ] || fail "no icon kept for the entry"
    expect_eq NoModify 0x1 "$(value_of "$v" NoModify)"
    expect_eq NoRepair 0x1 "$(value_of "$v" NoRepair)"
    # Wine: no size counted (Windows counts it when it costs the install).
    grep -q '^EstimatedSize|' <<<"$v" || fail "no EstimatedSize"
}
msi_refused=$(code 1603)

install() { "${kind}_install" "$@"; }
uninstall() { "${kind}_uninstall"; }
check_entry() {
    if [ "$kind" = setup ]; then setup_check_entry "$1"; else msi_check_entry "$1" "$2"; fi
}
refused=${kind}_refused

snapshot "$scratch/before"

# A fresh install, the program, and a silent uninstall.
expect_eq "install" 0 "$(install "$HOSTLENS_PACKAGE")"
check_files
check_shortcut
check_entry "$HOSTLENS_VERSION" "$HOSTLENS_PACKAGE"
expect_eq "entries" 1 "$(hostlens_entries)"
check_runs
uninstall
snapshot "$scratch/after"
same_as_before "$scratch/before" "$scratch/after" "a silent uninstall"
note "ok: install, run, uninstall"

# An upgrade over an older version, a downgrade refused, and the uninstall again.
expect_eq "older install" 0 "$(install "$HOSTLENS_OLDER_PACKAGE")"
check_entry "$HOSTLENS_OLDER_VERSION" "$HOSTLENS_OLDER_PACKAGE"
expect_eq "upgrade" 0 "$(install "$HOSTLENS_PACKAGE")"
check_files
check_entry "$HOSTLENS_VERSION" "$HOSTLENS_PACKAGE"
expect_eq "entries after the upgrade" 1 "$(hostlens_entries)"
expect_eq "downgrade" "${!refused}" "$(install "$HOSTLENS_OLDER_PACKAGE")"
check_files
check_entry "$HOSTLENS_VERSION" "$HOSTLENS_PACKAGE"
uninstall
snapshot "$scratch/after"
same_as_before "$scratch/before" "$scratch/after" "the uninstall after an upgrade"
note "ok: upgrade, downgrade refused, uninstall"

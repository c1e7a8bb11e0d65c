#!/usr/bin/env bash
# Packs hostlens.exe for Windows users, three ways, into OUT_DIR:
#   scripts/windows-package.sh --exe EXE --icon ICO --arch i686|x86_64 --version V --out OUT_DIR
# - hostlens-V-ARCH.zip         the program with its read-me and licence, to unpack anywhere
# - hostlens-V-ARCH-setup.exe   the setup program (NSIS, src/app/windows/hostlens.nsi)
# - hostlens-V-ARCH.msi         the Windows Installer package (wixl, src/app/windows/hostlens.wxs)
# and prints their paths. When a certificate is named (HOSTLENS_SIGN_CERT, see
# scripts/sign-windows.sh), the program, the setup program, its uninstaller and the package are
# signed.
#
# The same inputs give the same bytes: every file time is SOURCE_DATE_EPOCH (else the last
# commit's time; outside a git checkout, the program's own), the package's product code comes from its upgrade code and version and its
# package code from those and the files it holds, and wixl runs on a clock stopped at that time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exe= icon= arch= version= out=
while [ $# -gt 0 ]; do
    case $1 in
    --exe) exe=$2 ;;
    --icon) icon=$2 ;;
    --arch) arch=$2 ;;
    --version) version=$2 ;;
    --out) out=$2 ;;
    *) echo "windows-package.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
[ -f "$exe" ] && [ -f "$icon" ] && [ -n "$version" ] && [ -n "$out" ] ||
    { echo "usage: $0 --exe EXE --icon ICO --arch i686|x86_64 --version V --out OUT_DIR" >&2; exit 2; }

# Each build has its own codes, so that the two can be installed side by side; they never change.
case $arch in
i686)
    upgrade=C56BEE29-9A89-4A88-B759-0D9D20ECE273
    components=(0B96288E-D877-457A-B214-39436A1135AE 8BF1DC1B-5264-49C7-8604-11C29CA1E83D
        703296F8-6203-4327-8115-69CD09BA6AD1)
    wixl_arch=x86 program_files=ProgramFilesFolder win64=no template="Intel;1033"
    product_name=Hostlens
    ;;
x86_64)
    upgrade=A1E51550-BF74-46E7-8060-0E0EEB2D4386
    components=(17729A42-D45A-4120-8397-1CF8DB960734 4271F583-1916-4ACB-A9ED-EC7F56B8A792
        85BF7E5B-83AF-471E-ADB9-B35CC64792E2)
    wixl_arch=x64 program_files=ProgramFiles64Folder win64=yes template="x64;1033"
    product_name="Hostlens (64-bit)"
    ;;
*) echo "windows-package.sh: no architecture $arch (i686 or x86_64)" >&2; exit 2 ;;
esac

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null || true)
    if [ -z "$SOURCE_DATE_EPOCH" ]; then
        SOURCE_DATE_EPOCH=$(stat -c %Y "$exe")
        echo "windows-package.sh: not a git checkout and no SOURCE_DATE_EPOCH: the packages carry" \
            "the program's time, so another build will not give the same bytes" >&2
    fi
fi
export SOURCE_DATE_EPOCH
# A clock stopped at that time, in UTC, for the tools that write the time they run at.
frozen=(env TZ=UTC faketime -f "$(TZ=UTC date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')")
signing=
[ -z "${HOSTLENS_SIGN_CERT:-}" ] || signing=1

mkdir -p "$out"
out=$(cd "$out" && pwd)
base=$out/hostlens-$version-$arch
work=$(mktemp -d "$out/.package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What every package holds: the program, and its read-me and licence as a Windows user reads
# them in Notepad (CR LF line ends), with the same times and permissions whoever builds them.
stage=$work/stage
mkdir "$stage"
cp "$exe" "$stage/hostlens.exe"
[ -z "$signing" ] || "$top/scripts/sign-windows.sh" "$stage/hostlens.exe"
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$top/src/app/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$top/LICENSE" >"$stage/LICENSE.txt"
cp "$icon" "$work/hostlens.ico"
chmod 0644 "$stage"/* "$work/hostlens.ico"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/* "$work/hostlens.ico"

# The zip: file times only as the DOS time of each entry (in UTC), no extra fields with the
# times of access and change, which no build can fix.
(cd "$stage" && TZ=UTC zip -X -q "$work/package.zip" hostlens.exe README.txt LICENSE.txt)
mv "$work/package.zip" "$base.zip"

# The setup program.
nsis=(-V2 -DVERSION="$version" -DARCH="$arch" -DSTAGE="$stage" -DICON="$work/hostlens.ico"
    -DOUTFILE="$work/setup.exe")
[ -z "$signing" ] || nsis+=(-DSIGN="$top/scripts/sign-windows.sh")
makensis "${nsis[@]}" "$top/src/app/windows/hostlens.nsi" >"$work/makensis.log" 2>&1 ||
    { cat "$work/makensis.log" >&2; exit 1; }
mv "$work/setup.exe" "$base-setup.exe"

# The Windows Installer package.
uuid() { cmake -DNAMESPACE="$upgrade" -DNAME="$1" -P "$top/cmake/name-uuid.cmake"; }
product=$(uuid "ProductCode $version")
content=$(cat "$stage"/* "$work/hostlens.ico" "$top/src/app/windows/hostlens.wxs" | sha256sum | cut -d' ' -f1)
package=$(uuid "PackageCode $version $content")
# wixl finds its sources by names relative to the folder it runs in.
(cd "$work" && "${frozen[@]}" wixl -a "$wixl_arch" -o "$work/package.msi" \
    -D Version="$version" -D ProductName="$product_name" -D UpgradeCode="$upgrade" \
    -D ProductCode="$product" -D ProgramFiles="$program_files" -D Win64="$win64" \
    -D ProgramComponent="${components[0]}" -D DocumentsComponent="${components[1]}" \
    -D ShortcutComponent="${components[2]}" -D Stage=stage -D Icon=hostlens.ico \
    "$top/src/app/windows/hostlens.wxs") >"$work/wixl.log" 2>&1 ||
    { cat "$work/wixl.log" >&2; exit 1; }
# wixl's bends: the InstallLocation action made an immediate one (51: a property set from a
# formatted text) and put where it was asked for, just after the folders are resolved (wixl puts
# it after the end of the install, too late for the entry), and a package code of the package's
# own instead of a random one.
"${frozen[@]}" msibuild "$work/package.msi" \
    -q "UPDATE \`CustomAction\` SET \`Type\` = 51 WHERE \`Action\` = 'SetInstallLocation'" \
    -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 1001 WHERE \`Action\` = 'SetInstallLocation'"
"${frozen[@]}" msibuild "$work/package.msi" -s "$product_name $version" "The Hostlens developers" \
    "$template" "{$package}"
[ -z "$signing" ] || "$top/scripts/sign-windows.sh" "$work/package.msi"
mv "$work/package.msi" "$base.msi"

for made in "$base.zip" "$base-setup.exe" "$base.msi"; do
    touch -d "@$SOURCE_DATE_EPOCH" "$made"
    echo "$made"
done

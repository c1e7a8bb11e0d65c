#!/usr/bin/env bash
# Installs what Hostlens needs to build, run and test on Debian 12. Runs apt-get as root, or
# through sudo; does nothing when every package is already there.
#   scripts/deps.sh                  the Linux build, its tests and the Debian package
#   scripts/deps.sh --windows        that, and the Windows build with its tests under Wine; adds
#                                    the i386 architecture to dpkg for Wine's 32-bit half
#   scripts/deps.sh --windows-build  the Windows build alone (scripts/build-windows.sh)
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl-dev libx11-dev libxrandr-dev libfontconfig-dev
    libwayland-dev libwayland-bin plasma-wayland-protocols
    fonts-dejavu-core fonts-dejavu-extra
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev clang
    xserver-xorg-core xserver-xorg-video-dummy xvfb xauth x11-utils x11-xserver-utils
    xdotool xclip imagemagick dosfstools util-linux procps desktop-file-utils
    # the program read as a screen reader reads it: a private session bus, the accessibility
    # bus and Python's AT-SPI bindings
    dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
    # the icon set, the desktop files and the Debian package: building and checking them
    debhelper lintian appstream librsvg2-bin file man-db
    # Wayland desktops for the display tests, started headless: Weston with its Xwayland, sway
    # (wlroots), KWin (KDE Plasma) with KDE's kscreen-doctor and the Qt 5 Wayland plugin it needs
    weston xwayland sway kwin-wayland libkf5screen-bin qtwayland5
    # GNOME's compositor for the display tests (as X11 window manager and nested on Wayland),
    # the fake of its display configuration (Python's D-Bus bindings), and dbus-launch, without
    # which no program could launch a session bus of its own: a test checks that ours does not
    mutter python3-dbus dbus-x11
    # the drive tests' slow FUSE filesystem
    libfuse3-dev fuse3
    # what the program launches: links through xdg-open
    xdg-utils
)

# The Windows build: the mingw-w64 compilers for both builds, GoogleTest's sources (its tests are
# cross-built too), ImageMagick for the icon, the packagers (NSIS, wixl and msitools, faketime for
# wixl's clock, zip), osslsigncode to sign, and git for the commit's time.
windows_build_packages=(
    cmake ninja-build git
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest imagemagick
    nsis wixl msitools faketime zip osslsigncode
)
# The Windows tests: Wine with its 32-bit half and, without recommends, the 32-bit X libraries
# Wine needs for mode switching and refresh rates; what the tests check the packages with (a
# software token and OpenSSL's PKCS#11 engine for a signature with the key on a token).
windows_test_packages=(
    wine wine64 wine32 fonts-wine
    libxrandr2:i386 libxinerama1:i386 libxcursor1:i386 libxi6:i386 libxrender1:i386
    libxfixes3:i386 libxcomposite1:i386 libxxf86vm1:i386
    unzip binutils openssl softhsm2 libengine-pkcs11-openssl
)
case ${1:-} in
--windows) packages+=("${windows_build_packages[@]}" "${windows_test_packages[@]}") ;;
--windows-build) packages=("${windows_build_packages[@]}") ;;
"") ;;
*) echo "usage: $0 [--windows | --windows-build]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "deps.sh: these packages are missing and I am not root (and there is no sudo):" >&2
    echo "  ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"

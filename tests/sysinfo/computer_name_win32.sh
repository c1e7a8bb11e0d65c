#!/bin/sh
# The computer name the Win32 snapshot shows is the host's name as Wine makes it one: in a UTS
# namespace whose host name is longer than Windows allows, it reads in capitals, cut to 15
# characters. Wine takes the name when its server starts, so the probe runs with a server of its
# own, on a copy of the test prefix (hard links, registry files copied) inside the namespace.
#   computer_name_win32.sh WINE PROBE_EXE  (under scripts/wine-env.sh; as root, else skipped)
# WINE is the Wine loader of the probe's width.
set -eu
wine=$1
probe=$2
if [ "$(id -u)" != 0 ]; then
    echo "skipped: a UTS namespace of its own needs root"
    exit 77
fi
base=${WINEPREFIX:?run under scripts/wine-env.sh}
scratch=$(mktemp -d)
# shellcheck source=../../scripts/wine-prefix-copy.sh
. "$(dirname "$0")/../../scripts/wine-prefix-copy.sh"
wine_prefix_copy "$base" "$scratch"
shown=$(unshare -u sh -c 'hostname hostlens-namespace-name && WINEPREFIX="$1" "$2" "$3" computer-name' \
    sh "$scratch/prefix" "$wine" "$probe" </dev/null 2>/dev/null | tr -d '\r')
if [ "$shown" != HOSTLENS-NAMESP ]; then
    echo "expected HOSTLENS-NAMESP, the probe showed '$shown'"
    exit 1
fi
echo "shown: $shown"

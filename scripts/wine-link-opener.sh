#!/bin/sh
# Stands in for the desktop's link opener under the Wine tests: writes down each address Wine
# hands it, one per line, in the file that scripts/wine-env.sh names.
printf '%s\n' "$*" >>"${HOSTLENS_WINE_LINK_LOG:-/dev/null}"

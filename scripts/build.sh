#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [--target T] [cmake options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
target=()
if [ "${1:-}" = --target ]; then
    target=(--target "$2")
    shift 2
fi
mkdir -p "$dir"
cmake -S "$top" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    exit 1
}
cmake --build "$dir" --parallel "$(nproc)" "${target[@]}"

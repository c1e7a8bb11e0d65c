#!/usr/bin/env bash
# Installs what is missing, builds Hostlens twice (a normal build and one with AddressSanitizer
# and UBSan), starts a private X server, and runs every test in both builds: unit, widget,
# X server and end to end; then the Windows leg: the Qt-free core and its Win32 adapters
# cross-built with mingw-w64 for i686 and x86_64 with their packages, their tests run under Wine
# (the packages installed, run and removed among them), and the program and its packages built
# again to compare them byte for byte (HOSTLENS_WINE_LEG=0 leaves the leg out); then builds the
# Debian package, installs it, starts it and removes it. Last, it checks that the run left no
# process of its own running and nothing mounted.
# Ends with the test runner's summary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
wine_leg=${HOSTLENS_WINE_LEG:-1}

# The run is the subreaper of its processes: whatever they leave running when their parent ends
# comes back to it (Linux keeps the flag across exec; perl-base, always installed, sets it), so
# that the check at the end finds it. It also carries the run's mark in their environments.
if [ -z "${HOSTLENS_TEST_RUN:-}" ]; then
    export HOSTLENS_TEST_RUN="$$-$(date +%s%N)"
    if [ "$(uname -m)" = x86_64 ]; then # prctl is system call 157 there
        exec perl -e 'syscall(157, 36, 1, 0, 0, 0) == 0 or die "no subreaper: $!\n"; exec @ARGV' \
            bash "$0" "$@"
    fi
fi
mounts_before=$(awk '{print $5}' /proc/self/mountinfo | sort -u)
loops_before=$(losetup --noheadings --list --output NAME,BACK-FILE 2>/dev/null | sort || true)

if [ "$wine_leg" = 1 ]; then
    "$top/scripts/deps.sh" --windows
else
    "$top/scripts/deps.sh"
fi
echo "== building build/"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$top/build.log" 2>&1 || { tail -n 60 "$top/build.log"; exit 1; }
echo "== building build-asan/ (AddressSanitizer, UBSan)"
"$top/scripts/build.sh" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DHOSTLENS_SANITIZE=ON \
    -DHOSTLENS_BUILD_BENCH=OFF >"$top/build-asan.log" 2>&1 || { tail -n 60 "$top/build-asan.log"; exit 1; }

state=$(mktemp -d)
trap '"$top/scripts/xserver.sh" stop "$state" || true; rm -rf "$state"' EXIT
read -r display kind < <("$top/scripts/xserver.sh" start "$state")
export HOSTLENS_TEST_DISPLAY=$display HOSTLENS_TEST_XSERVER=$kind
if [ "$kind" != xorg ]; then
    echo "== note: not root, so the tests run on Xvfb; mode-switching tests skip"
fi
mkdir -p "$top/build/artifacts"

total_pass=0 total_fail=0 total_skip=0 status=0
run_suite() { # name dir [command that runs ctest in its environment...]
    local log="$2/ctest.log" junit="$2/ctest-junit.xml"
    echo "== tests: $1"
    rm -f "$junit"
    set +e
    "${@:3}" ctest --test-dir "$2" --output-on-failure --parallel "$jobs" --timeout 300 --no-tests=error \
        --output-junit "$junit" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    set -e
    # The totals from ctest's JUnit report, which keeps skipped tests apart from passed ones.
    local pass fail skip
    if [ -s "$junit" ] && read -r pass fail skip < <(python3 "$top/scripts/ctest-totals.py" "$junit"); then
        total_pass=$((total_pass + pass))
        total_fail=$((total_fail + fail))
        total_skip=$((total_skip + skip))
    else
        status=1
    fi
    [ "$rc" -eq 0 ] || status=1
}

run_suite "normal build" "$top/build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite "sanitizer build" "$top/build-asan"

# One check outside ctest, counted as one test: a name and a command.
run_check() {
    local started=$SECONDS rc=0
    echo "== $1"
    "${@:2}" || rc=$?
    if [ "$rc" -eq 0 ]; then
        total_pass=$((total_pass + 1))
        echo "$1: passed in $((SECONDS - started)) s"
    else
        total_fail=$((total_fail + 1))
        status=1
        echo "$1: FAILED after $((SECONDS - started)) s"
    fi
}

if [ "$wine_leg" = 1 ]; then
    started=$SECONDS
    echo "== building build-windows/ (mingw-w64, i686 and x86_64, with their packages)"
    if "$top/scripts/build-windows.sh" "$top/build-windows" >"$top/build-windows.log" 2>&1; then
        echo "== Windows leg: built in $((SECONDS - started)) s"
        for arch in i686 x86_64; do
            suite_started=$SECONDS
            # The second build's Wine prefix starts as a copy of the first's as it was made.
            HOSTLENS_WINE_FRESH_PREFIX=$top/build-windows/i686/wineprefix-fresh \
                run_suite "Windows build ($arch) under Wine" "$top/build-windows/$arch" \
                "$top/scripts/wine-env.sh" "$top/build-windows/$arch"
            echo "== Windows leg: $arch tests in $((SECONDS - suite_started)) s"
        done
        run_check "Windows build reproducible (i686 built again)" \
            bash "$top/tests/installer/check_reproducible.sh" "$top/build-windows/i686" \
            "$top/build-windows/i686-again"
    else
        tail -n 60 "$top/build-windows.log"
        status=1
    fi
    echo "== Windows leg: $((SECONDS - started)) s"
fi

# The Debian package: built from a Release build and checked by lintian, then installed with
# dpkg, started on the test X server and removed again (installing needs root).
run_package() {
    echo "== package: build, lintian, install, start, remove"
    local started=$SECONDS deb rc=0
    set +e
    deb=$("$top/scripts/package.sh")
    rc=$?
    if [ "$rc" -eq 0 ] && [ "$(id -u)" = 0 ]; then
        bash "$top/tests/package/check_deb.sh" "$deb" "$display" "$top/build/artifacts"
        rc=$?
    elif [ "$rc" -eq 0 ]; then
        echo "== note: not root, so the package is built and checked but not installed"
    fi
    set -e
    if [ "$rc" -eq 77 ]; then
        total_skip=$((total_skip + 1))
        echo "package: built and checked, not installed (see above) in $((SECONDS - started)) s"
    elif [ "$rc" -eq 0 ]; then
        total_pass=$((total_pass + 1))
        echo "package: passed in $((SECONDS - started)) s"
    else
        total_fail=$((total_fail + 1))
        status=1
        echo "package: FAILED after $((SECONDS - started)) s"
    fi
}
run_package

# The run leaves nothing behind: no process it started (the children it has now, which include
# whatever its tests left running, and anything else carrying its mark) and nothing it mounted or
# looped. What ends by itself is given a moment; what is left is named, counted as a failure and
# ended.
"$top/scripts/xserver.sh" stop "$state" || true
left=()
run_processes() { # into `left`; what it starts itself has ended when it looks
    local task dir pid rest state
    local -a found=() children=()
    for task in /proc/$$/task/*; do
        read -r -a children 2>/dev/null <"$task/children" || true
        found+=("${children[@]}")
    done
    local -a marked=()
    mapfile -t marked < <(grep -lsz "^HOSTLENS_TEST_RUN=$HOSTLENS_TEST_RUN\$" /proc/[0-9]*/environ)
    for dir in "${marked[@]}"; do
        dir=${dir#/proc/}
        found+=("${dir%/environ}")
    done
    left=()
    for pid in $(printf '%s\n' "${found[@]}" | sort -un); do
        [ "$pid" = $$ ] && continue
        read -r rest 2>/dev/null <"/proc/$pid/stat" || continue
        rest=${rest##*) }
        read -r state _ <<<"$rest"
        # A zombie child is reaped by this shell at its next wait.
        [ "$state" = Z ] || left+=("$pid")
    done
}
new_mounts() {
    comm -13 <(printf '%s\n' "$mounts_before") <(awk '{print $5}' /proc/self/mountinfo | sort -u)
    comm -13 <(printf '%s\n' "$loops_before") \
        <(losetup --noheadings --list --output NAME,BACK-FILE 2>/dev/null | sort || true)
}
mounted=""
for _ in $(seq 1 30); do
    run_processes
    mounted=$(new_mounts | sed '/^$/d')
    [ ${#left[@]} -eq 0 ] && [ -z "$mounted" ] && break
    sleep 0.5
done
if [ ${#left[@]} -gt 0 ] || [ -n "$mounted" ]; then
    echo "== the run left behind:"
    for pid in "${left[@]}"; do
        echo "   process $pid: $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null | cut -c1-200)"
    done
    [ -z "$mounted" ] || sed 's/^/   mounted: /' <<<"$mounted"
    [ ${#left[@]} -eq 0 ] || kill -9 "${left[@]}" 2>/dev/null || true
    total_fail=$((total_fail + 1))
    status=1
else
    echo "== the run left no process running and nothing mounted"
    total_pass=$((total_pass + 1))
fi

echo
echo "total: $total_pass passed, $total_fail failed, $total_skip skipped"
exit "$status"

#!/usr/bin/env bash
# A private X server for the tests and the headless start.
#   scripts/xserver.sh start STATE_DIR   starts one on a free display; prints "DISPLAY KIND"
#   scripts/xserver.sh stop STATE_DIR    stops it
# KIND is "xorg" (the dummy video driver, whose modes can be switched; needs root) or "xvfb"
# (the fallback, one mode only).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# A display number no other start takes meanwhile: free (no lock file, no socket, and no
# abstract socket: a server whose /tmp is not this one, in a container or a mount namespace of its
# own, still holds the number for every client, which tries the abstract socket first), and
# reserved by an atomic mkdir until the server holds its own lock. A reservation left by a start
# that was killed is taken over after a minute.
reserve_display() {
    local n mark
    for n in $(seq 57 199); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
        mark=/tmp/.hostlens-x$n
        if [ -d "$mark" ] && [ -n "$(find "$mark" -maxdepth 0 -mmin +1 2>/dev/null)" ]; then
            rmdir "$mark" 2>/dev/null || true
        fi
        if mkdir "$mark" 2>/dev/null; then
            echo "$n"
            return 0
        fi
    done
    return 1
}

wait_ready() { # display pid
    local i
    for i in $(seq 1 100); do
        if ! kill -0 "$2" 2>/dev/null; then
            return 1
        fi
        # Up, and the server that answers is this one: its lock holds its pid.
        if [ "$({ tr -d ' \n' <"/tmp/.X$1-lock"; } 2>/dev/null)" = "$2" ] &&
            xdpyinfo -display ":$1" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

launch() { # kind display dir
    case $1 in
    xorg)
        Xorg ":$2" -config "$here/xorg-dummy.conf" -noreset -nolisten tcp \
            -logfile "$3/xorg.log" >"$3/xserver.out" 2>&1 </dev/null &
        ;;
    xvfb)
        Xvfb ":$2" -screen 0 1280x1024x24 -noreset -nolisten tcp >"$3/xserver.out" 2>&1 </dev/null &
        ;;
    esac
    pid=$!
}

start() {
    local dir=$1 n kind attempt kinds=(xvfb)
    mkdir -p "$dir"
    if [ "$(id -u)" = 0 ] && command -v Xorg >/dev/null 2>&1; then
        kinds=(xorg xvfb) # Xvfb when Xorg cannot run here, e.g. without a console
    fi
    for kind in "${kinds[@]}"; do
        # Another program may take a display number between the look and the server's start:
        # then the next one.
        for attempt in 1 2 3; do
            n=$(reserve_display) || break
            launch "$kind" "$n" "$dir"
            if wait_ready "$n" "$pid"; then
                rmdir "/tmp/.hostlens-x$n" 2>/dev/null || true
                echo "$pid" >"$dir/pid"
                echo ":$n $kind" | tee "$dir/display"
                return 0
            fi
            echo "xserver.sh: the $kind server on :$n did not come up; see $dir" >&2
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            rmdir "/tmp/.hostlens-x$n" 2>/dev/null || true
        done
    done
    return 1
}

stop() {
    local dir=$1 pid
    [ -f "$dir/pid" ] || return 0
    pid=$(cat "$dir/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/pid" "$dir/display"
}

case "${1:-}" in
start) start "${2:?state dir}" ;;
stop) stop "${2:?state dir}" ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Runs the program natively on Wayland under weston's headless backend and checks the compositor's
# screenshots of its window: the checkerboard at start-up, then the picture after a run.
#
# Usage: wayland-check.sh [BUILD_DIR]   (default build/test; it must hold the normal build)
# The screenshots stay in BUILD_DIR/wayland-check for a look. Every wait is bounded, and weston and
# the program are stopped however the check ends. scripts/setup.sh test installs what it needs.
set -euo pipefail
echo "== Wayland"

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/test}"
driver="$build/tests/quadralume_screen_driver"
out="$build/wayland-check"

fail() {
    echo "Wayland check FAILED: $*" >&2
    exit 1
}

for tool in weston weston-screenshooter convert python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (install the packages: scripts/setup.sh test, as root)"
done
. "$here/scripts/packages.sh"
quadralume_has_package qt6-wayland ||
    fail "qt6-wayland is missing (install the packages: scripts/setup.sh test, as root)"
[ -x "$driver" ] || fail "$driver is not built"

rm -rf "$out"
mkdir -p "$out"
runtime="$(mktemp -d)" # the compositor's socket lives here, private to this check
chmod 0700 "$runtime"
work="$(mktemp -d)"
socket="quadralume-$$"
weston_pid=""
driver_pid=""

stop() { # pid: TERM, a bounded wait, then KILL
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 30); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    stop "$driver_pid"
    stop "$weston_pid"
    rm -rf "$runtime" "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

wait_until() { # seconds, command...: true once the command succeeds, false when time runs out
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
running() { kill -0 "$1" 2>/dev/null; }

# --idle-time=0: the shell must not fade the output to black while the check waits.
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
    --socket="$socket" --debug --no-config --idle-time=0 --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
wait_until 10 test -S "$runtime/$socket" || fail "weston did not start: $(tail -n 5 "$work/weston.log" 2>/dev/null)"

QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" \
    "$driver" "$work" >"$out/program.log" 2>&1 &
driver_pid=$!

shoot() { # name: the screen to $out/name.png, the program's own pixels to $out/name-surface.ppm
    rm -f "$work"/wayland-screenshot-*.png "$work/surface.ppm"
    (cd "$work" && XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" timeout 10 weston-screenshooter) \
        >/dev/null 2>&1 || return 1
    kill -USR1 "$driver_pid" 2>/dev/null || return 1
    wait_until 5 test -f "$work/surface.ppm" || return 1
    mv "$work"/wayland-screenshot-*.png "$out/$1.png"
    mv "$work/surface.ppm" "$out/$1-surface.ppm"
}

expect() { # name, what check-screenshot.py checks (start|after), seconds to wait for it
    local deadline=$((SECONDS + $3)) message="no screenshot could be taken"
    while :; do
        running "$driver_pid" || fail "the program ended: $(tail -n 5 "$out/program.log")"
        running "$weston_pid" || fail "weston ended: $(tail -n 5 "$work/weston.log")"
        if shoot "$1"; then
            message="$(python3 "$here/scripts/check-screenshot.py" "$2" "$out/$1.png" "$out/$1-surface.ppm" 2>&1)" &&
                return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "$1: ${message//$'\n'/; } (see $out/$1.png)"
        sleep 0.5
    done
}

expect start start 20
kill -USR2 "$driver_pid"
wait_until 60 test -f "$work/finished" || fail "the run did not finish within 60 s"
expect after after 10
echo "Wayland check passed in ${SECONDS} s (screenshots in $out)"

#!/usr/bin/env bash
# Starts the real program under a virtual X display, drives it through its menu with the keyboard
# ("計算(&C)" > "計算開始(&S)"), waits for the picture and saves a screenshot to docs/screenshot.png.
# QT_SCALE_FACTOR=2 SCREEN=2000x1600x24 shows it on a scaled screen.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/docs/screenshot.png}"
. "$here/scripts/packages.sh"
quadralume_need_packages xvfb xauth xdotool imagemagick

cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$here/build/release" -j "${JOBS:-$(nproc)}" --target quadralume >/dev/null

xvfb-run -a -s "-screen 0 ${SCREEN:-1000x800x24}" bash -c '
    set -e
    "$0" & pid=$!
    for _ in $(seq 50); do
        win=$(xdotool search --name "^Quadralume$" 2>/dev/null | head -n1 || true)
        [ -n "$win" ] && break
        sleep 0.1
    done
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
    xdotool key --window "$win" alt+c
    sleep 0.3
    xdotool key s
    sleep "${SHOT_WAIT:-4}"
    import -window "$win" "$1"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
' "$here/build/release/quadralume" "$out"
echo "saved $out"

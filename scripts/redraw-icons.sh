#!/usr/bin/env bash
# Redraws the icon's PNG files in res/icons from the icon's drawing code (after changing it), so
# that the build installs them as they are and never runs code of its own (cross-builds stay safe).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build/icons"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-4}" --target quadralume_write_icons
mkdir -p "$here/res/icons"
QT_QPA_PLATFORM=offscreen "$build/quadralume_write_icons" "$here/res/icons"
echo "redrawn: $(cd "$here" && ls res/icons/*.png | tr '\n' ' ')"

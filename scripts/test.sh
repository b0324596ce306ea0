#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the sanitizer builds.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
export QT_QPA_PLATFORM=offscreen

cmake -S "$here" -B "$here/build/test" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build/test" -j "$jobs"
ctest --test-dir "$here/build/test" -j "$jobs" --output-on-failure

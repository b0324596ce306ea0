#!/usr/bin/env bash
# Builds and runs every test: the formatting check, the normal build, the package check, a bounded
# fuzz run, the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, and the threaded
# tests under ThreadSanitizer. Every build treats warnings as errors. Any failure or sanitizer report
# fails the run.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
export QT_QPA_PLATFORM=offscreen

build() { # dir, extra cmake args...
    local dir="$1"
    shift
    cmake -S "$here" -B "$here/build/$dir" -DBUILD_TESTING=ON -DQUADRALUME_WERROR=ON -DQUADRALUME_BENCH=OFF \
        "$@" >/dev/null
    cmake --build "$here/build/$dir" -j "$jobs"
}

echo "== formatting"
"$here/scripts/check-format.sh"

echo "== normal build"
cmake -S "$here" -B "$here/build/test" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DQUADRALUME_WERROR=ON \
    >/dev/null
cmake --build "$here/build/test" -j "$jobs"
ctest --test-dir "$here/build/test" -j "$jobs" --output-on-failure
"$here/scripts/wayland-check.sh" "$here/build/test" # "== Wayland": the program under a headless compositor

echo "== package"
"$here/scripts/check-package.sh"

if [ -x "$here/fuzz/run.sh" ]; then
    echo "== fuzzing the number reader and the reading of a picture's settings"
    "$here/fuzz/run.sh"
fi

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
build asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRALUME_SANITIZE=address
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$here/build/asan" -j "$jobs" --output-on-failure

echo "== ThreadSanitizer"
build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRALUME_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$here/build/tsan" -j "$jobs" --output-on-failure -L tsan


#!/usr/bin/env bash
# Builds and runs every test: the formatting check, the normal build, the package check, a bounded
# fuzz run, the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, the threaded
# tests under ThreadSanitizer, and the part without Qt cross-compiled for aarch64 with its tests
# under emulation. Every build treats warnings as errors. Any failure or sanitizer report
# fails the run. JOBS sets the parallel jobs (default: all processors).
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
    echo "== fuzzing the number reader, the reading of a picture's settings and the render options"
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

echo "== aarch64 under emulation"
# The part without Qt, cross-compiled; ctest runs each test through qemu-aarch64-static (the
# toolchain file's emulator) on the processor models that offer SVE and SVE2 ("max") and only
# NEON ("cortex-a72"), so every instruction set the kernel dispatches to on aarch64 is checked.
"$here/scripts/setup.sh" test-packages
cmake -S "$here" -B "$here/build/aarch64" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUADRALUME_GUI=OFF -DBUILD_TESTING=ON -DQUADRALUME_WERROR=ON >/dev/null
cmake --build "$here/build/aarch64" -j "$jobs"
for cpu in max cortex-a72; do
    echo "-- QEMU_CPU=$cpu"
    export QEMU_CPU="$cpu"
    ctest --test-dir "$here/build/aarch64" --verbose -R EveryInstructionSet | grep -o "[^:]*: the kernel runs as .*"
    ctest --test-dir "$here/build/aarch64" -j "$jobs" --output-on-failure
done
unset QEMU_CPU

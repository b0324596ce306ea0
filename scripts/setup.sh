#!/usr/bin/env bash
# Builds Quadralume on Debian 12 and starts it ("run") or runs every test ("test"); "test-packages"
# only installs what the tests need (the test script's cross stage calls it).
# Missing packages are installed when run as root; otherwise the one apt-get line is printed.
set -euo pipefail

mode="${1:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# What building and running needs (fonts-*: the faces the picture's label and the dialogs ask for).
# qt6-wayland: the native platform plugin on a Wayland desktop (X11 needs nothing more).
packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libhwy-dev zlib1g-dev libmpfr-dev libgmp-dev qt6-wayland fonts-liberation
          fonts-ipafont-gothic)
if [ "$mode" = "test" ] || [ "$mode" = "test-packages" ]; then
    # The tests and benchmarks, the sanitizer and fuzz builds, the format check and the package check.
    packages+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth locales clang-format
               dpkg-dev file lintian desktop-file-utils appstream man-db)
    # The Wayland stage: a headless compositor and the screenshot check's tools.
    packages+=(weston imagemagick python3)
    # The cross build for aarch64 and the emulator its tests run under.
    packages+=(g++-aarch64-linux-gnu libhwy-dev:arm64 libgtest-dev:arm64 libmpfr-dev:arm64 libgmp-dev:arm64 qemu-user-static)
fi
. "$here/scripts/packages.sh"
quadralume_need_packages "${packages[@]}"

case "$mode" in
run)
    cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    # Everything that `cmake --install build/release` installs, not only the program.
    cmake --build "$here/build/release" -j "$jobs"
    # Without a display the program says so in one line and how to start it on a virtual one.
    exec "$here/build/release/quadralume"
    ;;
test)
    exec "$here/scripts/test.sh"
    ;;
test-packages) ;;
*)
    echo "usage: $0 run|test|test-packages" >&2
    exit 2
    ;;
esac

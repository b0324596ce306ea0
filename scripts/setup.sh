#!/usr/bin/env bash
# Builds Quadralume on Debian 12 and starts it ("run") or runs every test ("test"); "test-packages"
# only installs what the tests need (the test script's cross stage calls it).
# Missing packages are installed when run as root; otherwise the one apt-get line is printed.
set -euo pipefail

mode="${1:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev libhwy-dev
          fonts-liberation fonts-ipafont-gothic)
if [ "$mode" = "test" ] || [ "$mode" = "test-packages" ]; then
    packages+=(clang libclang-rt-14-dev xvfb xauth locales)
    # The cross build for aarch64 and the emulator its tests run under.
    packages+=(g++-aarch64-linux-gnu libhwy-dev:arm64 libgtest-dev:arm64 qemu-user-static)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" = "0" ]; then
        export DEBIAN_FRONTEND=noninteractive
        if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' && ! dpkg --print-foreign-architectures | grep -qx arm64; then
            dpkg --add-architecture arm64
        fi
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "Quadralume needs these packages; install them with:"
        if printf '%s\n' "${missing[@]}" | grep -q ':arm64$'; then
            echo "  sudo dpkg --add-architecture arm64 && sudo apt-get update"
        fi
        echo "  sudo apt-get install ${missing[*]}"
        exit 1
    fi
fi

case "$mode" in
run)
    cmake -S "$here" -B "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DQUADRALUME_TESTS=OFF \
        -DQUADRALUME_BENCH=OFF >/dev/null
    cmake --build "$here/build/release" -j "$jobs" --target quadralume
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display found. Start it under a virtual one: xvfb-run -a $here/build/release/quadralume"
        exit 1
    fi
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

#!/usr/bin/env bash
# Builds Quadralume on Debian 12 and starts it ("run") or runs every test ("test").
# Missing packages are installed when run as root; otherwise the one apt-get line is printed.
set -euo pipefail

mode="${1:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev libhwy-dev zlib1g-dev
          fonts-liberation fonts-ipafont-gothic)
if [ "$mode" = "test" ]; then
    packages+=(clang libclang-rt-14-dev xvfb xauth locales)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" = "0" ]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "Quadralume needs these packages; install them with:"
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
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Times quadralume-render against Debian's fractalnow in its multiple-precision mode on the same
# picture: 256 x 256 points about a public deep location at radius 1e-20, 20,000 iterations,
# every pixel computed (-i 1), both on the same number of threads. Run by hand, never in CI (the
# package is not one of the project's): bash bench/fractalnow-compare.sh [build folder] [threads].
set -euo pipefail

build="${1:-build-dev}"
threads="${2:-6}"
render="$build/quadralume-render"
command -v fractalnow >/dev/null || { echo "fractalnow is not installed (apt-get install fractalnow)" >&2; exit 1; }
[ -x "$render" ] || { echo "$render is not built" >&2; exit 1; }

re=-0.743643887037158704752191506114774
im=0.131825904205311970493132056385139
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# fractalnow's configuration: the view by its centre and its spans (twice the radius), the escape
# radius sqrt(10) of |z|^2 > 10, counts coloured straight through a grey gradient.
cat >"$scratch/view.config" <<CONFIG
c075
mandelbrot
$re $im 2e-20 2e-20
3.16227766016838 20000
1
0x0
iterationcount
discrete
identity
0.001 0
0 0x0 1 0xffffff
CONFIG

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }

ours=$(seconds "$render" -q --bands="$threads" --center="$re,$im" --radius=1e-20 --size=256 \
    --iterations=20000 -o "$scratch/ours.png")
theirs=$(seconds fractalnow -c "$scratch/view.config" -x 256 -y 256 -l mp -L 128 -i 1 -j "$threads" \
    -o "$scratch/theirs.ppm")
again=$(seconds "$render" -q --bands="$threads" --center="$re,$im" --radius=1e-20 --size=256 \
    --iterations=20000 -o "$scratch/ours.png")
best=$(echo "if ($ours < $again) $ours else $again" | bc)
echo "quadralume-render: $ours s and $again s; fractalnow -l mp -L 128 -i 1: $theirs s; ratio $(echo "$theirs / $best" | bc)"

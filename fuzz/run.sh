#!/usr/bin/env bash
# Builds the fuzz targets (the number reader, the reading of a picture's settings, the render
# program's options) with clang and runs each for a bounded number of inputs; exits non-zero when
# a fuzzer finds a crash (the input is kept in the build folder).
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$src/build-fuzz}"
runs="${FUZZ_RUNS:-200000}"
seconds="${FUZZ_SECONDS:-30}"

CXX=clang++ cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRALUME_FUZZ=ON \
    -DQUADRALUME_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target real_text_fuzz png_text_fuzz render_options_fuzz -j"${FUZZ_JOBS:-4}"

# New inputs go to a scratch corpus; the seeds in the repository are only read.
mkdir -p "$build/corpus" "$build/artifacts"
"$build/fuzz/real_text_fuzz" -runs="$runs" -max_total_time="$seconds" -max_len=64 -dict="$src/fuzz/real_text.dict" \
    -artifact_prefix="$build/artifacts/" "$build/corpus" "$src/fuzz/corpus"

mkdir -p "$build/png_corpus"
"$build/fuzz/png_text_fuzz" -runs="$runs" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$build/artifacts/" "$build/png_corpus" "$src/fuzz/png_corpus"

mkdir -p "$build/options_corpus"
"$build/fuzz/render_options_fuzz" -runs="$runs" -max_total_time="$seconds" -max_len=512 \
    -artifact_prefix="$build/artifacts/" "$build/options_corpus" "$src/fuzz/options_corpus"

#!/usr/bin/env bash
# Fails when clang-format 14 with the repository's .clang-format would change any tracked C++ file;
# `clang-format -i FILE` formats one.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
format="$(command -v clang-format-14 || command -v clang-format)"
"$format" --version | grep -q "version 14\." || {
    echo "clang-format 14 is needed, found: $("$format" --version)" >&2
    exit 1
}
cd "$here"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r "$format" --dry-run --Werror
echo "formatting: $(git ls-files -- '*.cpp' '*.h' | wc -l) files as clang-format leaves them"

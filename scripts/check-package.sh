#!/usr/bin/env bash
# Checks the program as a packager meets it: the release build installs, the desktop entry, the
# AppStream metadata and the man pages validate, `cpack -G DEB` makes a .deb with the right control
# fields and files that unpacks, runs and passes lintian without errors, and the project configures
# as a subproject of another.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
release="$here/build/release"
scratch="$here/build/package-check"
app_id=io.github.quadralume.Quadralume
fail() {
    echo "package check: $*" >&2
    exit 1
}
rm -rf "$scratch"
mkdir -p "$scratch"

# The README's run command builds this; installing right after it must work.
cmake -S "$here" -B "$release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$release" -j "$jobs"
# The version the package must carry is the project's own.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$release/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $release/CMakeCache.txt"
cmake --install "$release" --prefix "$scratch/prefix" >/dev/null

desktop-file-validate "$scratch/prefix/share/applications/$app_id.desktop"
# Errors and warnings fail; pedantic hints and infos are only shown.
report="$(appstreamcli validate --no-net --pedantic "$scratch/prefix/share/metainfo/$app_id.metainfo.xml" || true)"
echo "$report"
if echo "$report" | grep -q '^[EW]:'; then
    fail "AppStream metadata has errors or warnings"
fi
for page in "$here"/res/man/*.[1-8]; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

(cd "$release" && cpack -G DEB >/dev/null)
deb="$release/quadralume_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quadralume ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends="$(field Depends)"
# The fonts are named by hand; the libraries must come from dpkg-shlibdeps.
for dep in fonts-ipafont-gothic fonts-liberation libqt6widgets6 libc6; do
    echo "$depends" | grep -Eq "(^|, )$dep( |,|$)" || fail "Depends lacks $dep: $depends"
done

dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root"
for f in usr/bin/quadralume usr/bin/quadralume-render "usr/share/applications/$app_id.desktop" \
    "usr/share/metainfo/$app_id.metainfo.xml" usr/share/man/man1/quadralume.1.gz \
    usr/share/man/man1/quadralume-render.1.gz usr/share/doc/quadralume/copyright \
    usr/share/doc/quadralume/changelog.gz; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
icons="$(cd "$root/usr/share/icons/hicolor" && ls -d */apps/quadralume.png | sort -V | tr '\n' ' ')"
[ "$icons" = "16x16/apps/quadralume.png 22x22/apps/quadralume.png 24x24/apps/quadralume.png 32x32/apps/quadralume.png 48x48/apps/quadralume.png 64x64/apps/quadralume.png 128x128/apps/quadralume.png 256x256/apps/quadralume.png " ] ||
    fail "icons: $icons"
for page in "$root"/usr/share/man/man*/*; do
    file -b "$page" | grep -q '^gzip compressed' || fail "$page is not gzipped"
done
grep -q "MIT License" "$root/usr/share/doc/quadralume/copyright" || fail "copyright is not the licence"
# The unpacked program runs (against the system's libraries) and knows its version.
"$root/usr/bin/quadralume" --version | head -n1 | grep -qx "Quadralume $version" || fail "unpacked program's --version"
"$root/usr/bin/quadralume-render" --version | sed -n 1p | grep -qx "quadralume-render (Quadralume) $version" ||
    fail "unpacked quadralume-render's --version"

echo "lintian:"
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"

# Built as part of another project: only configuring, which is where paths taken from the top-level
# project break.
mkdir -p "$scratch/parent"
cat >"$scratch/parent/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(Parent LANGUAGES CXX)
add_subdirectory("$here" quadralume)
CMAKE
cmake -S "$scratch/parent" -B "$scratch/parent/build" >/dev/null || fail "configuring as a subproject"
echo "package check: $(basename "$deb") passed"

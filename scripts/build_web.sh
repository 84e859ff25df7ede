#!/usr/bin/env bash
# The browser build: installs what is missing (scripts/setup_web.sh), builds the
# libraries once per machine (scripts/web_deps.sh) and the game into build/web/, draws
# the app's icons from the game's art with a native tool (tools/make_icons.cpp, built in
# build/web-tools/), then stages what a browser downloads (the page, the game's files by
# hash, the manifest, the icons, the service worker, and their compressed copies) into
# build/web/site/, the folder that is served (web/stage.py).
#
# EK_WEB_SIZE=1 builds the same game for size (-Os) into build/web-os/ instead, for
# bench/run.py to set its download and its frames beside the shipped build's (-O3).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/web type=Release
if [ "${EK_WEB_SIZE:-0}" = 1 ]; then out=build/web-os type=MinSizeRel; fi
bash scripts/setup.sh  # the native build of the icon tool
bash scripts/setup_web.sh
prefix="$(bash scripts/web_deps.sh)"
cache="$(dirname "$prefix")"
source scripts/web_env.sh
mkdir -p build
if [ ! -f "$out/build.ninja" ]; then
  emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DEK_WERROR=ON -DEK_TESTS=OFF \
    -DEK_BENCH=OFF -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" >"$out-configure.log" 2>&1 ||
    { tail -30 "$out-configure.log" >&2; exit 1; }
fi
cmake --build "$out"
if [ ! -f build/web-tools/build.ninja ]; then
  cmake -S . -B build/web-tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DEK_TESTS=OFF -DEK_BENCH=OFF \
    >build/web-tools-configure.log 2>&1 || { tail -30 build/web-tools-configure.log >&2; exit 1; }
fi
cmake --build build/web-tools --target make_icons >build/web-tools-build.log 2>&1 ||
  { tail -30 build/web-tools-build.log >&2; exit 1; }
mkdir -p build/web-icons
build/web-tools/make_icons data build/web-icons
python3 web/stage.py "$out" build/web-icons "$out/site"
echo "web: built $out/; served from $out/site/ ($(ls "$out/site" | grep -v '\.\(gz\|br\)$' | tr '\n' ' '))" >&2

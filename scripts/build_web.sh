#!/usr/bin/env bash
# The browser build: installs what is missing (scripts/setup_web.sh), builds the
# libraries once per machine (scripts/web_deps.sh) and the game into build/web/, then
# stages what a browser downloads (index.html, game.js, game.wasm, game.data) into
# build/web/site/, the folder that is served.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup_web.sh
prefix="$(bash scripts/web_deps.sh)"
cache="$(dirname "$prefix")"
source scripts/web_env.sh
mkdir -p build
if [ ! -f build/web/build.ninja ]; then
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DEK_WERROR=ON -DEK_TESTS=OFF \
    -DEK_BENCH=OFF -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" >build/web-configure.log 2>&1 ||
    { tail -30 build/web-configure.log >&2; exit 1; }
fi
cmake --build build/web
echo "web: built build/web/; served from build/web/site/ ($(ls build/web/site | tr '\n' ' '))" >&2

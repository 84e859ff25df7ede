#!/usr/bin/env bash
# Builds the browser build's libraries once per machine: SDL2, Box2D, freetype and
# SDL2_ttf from Debian's source packages with emscripten, plus the headers we take as
# they are (nlohmann-json, stb). Everything lands in a cache outside the clone:
#   $EMBERKEEP_WEB_CACHE (default ~/.cache/emberkeep-web)/
#     emscripten.config  emcache/  prefix/  src/  apt/  build/
# A prefix whose stamp matches this script and the compiler is reused as it is.
# Prints nothing but the prefix's path on stdout (progress goes to stderr).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cache="${EMBERKEEP_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/emberkeep-web}"
prefix="$cache/prefix"
jobs="${JOBS:-$(nproc)}"
# The versions the desktop build uses (Debian 12); apt-get source fetches these exactly.
sources=(libsdl2=2.26.5+dfsg-1 box2d=2.4.1-3 freetype=2.12.1+dfsg-5+deb12u4 libsdl2-ttf=2.20.1+dfsg-2)

say() { echo "web-deps: $*" >&2; }
mkdir -p "$cache"
source "$here/web_env.sh"  # EM_CONFIG and the writable emscripten cache

stamp="$( (cat "$0"; emcc --version | head -1; printf '%s\n' "${sources[@]}") | sha256sum | cut -c1-16)"
if [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$stamp" ]; then
  echo "$prefix"
  exit 0
fi
say "building the libraries into $prefix (once per machine; a few minutes)"
rm -rf "$prefix" "$cache/build"
mkdir -p "$prefix/include" "$cache/src" "$cache/build"

# apt-get source through a private configuration: the system's Debian entries as
# deb-src, with lists of our own, so the machine's apt set-up is left as it is.
apt_dir="$cache/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
{
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
  fi
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' >"$apt_dir/sources.list.d/debian-src.list" || true
  fi
} >"$apt_dir/sources.list.d/debian-src.sources"
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir" -o Dir::Cache::archives="$apt_dir/archives"
  -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
need_update=1
for s in "${sources[@]}"; do
  name="${s%%=*}"
  ver="${s#*=}"
  [ -f "$cache/src/.$name-$ver" ] && continue
  if [ "$need_update" = 1 ]; then
    say "apt-get update (deb-src lists, private)"
    apt-get "${apt_opts[@]}" update -qq >&2
    need_update=0
  fi
  say "apt-get source $s"
  # A point release may drop the exact version from the archive: then the current one.
  (cd "$cache/src" && { apt-get "${apt_opts[@]}" source -qq "$s" >&2 ||
    { say "$s is no longer in the archive; taking the current $name"; apt-get "${apt_opts[@]}" source -qq "$name" >&2; }; } &&
    touch ".$name-$ver")
done
src_of() { find "$cache/src" -maxdepth 1 -type d -name "$1" | head -1; }

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -Wno-dev)
build() {  # name source-dir cmake-args...
  local name="$1" dir="$2"
  shift 2
  say "building $name"
  emcmake cmake -S "$dir" -B "$cache/build/$name" "${common[@]}" "$@" >"$cache/build/$name.log" 2>&1 ||
    { tail -30 "$cache/build/$name.log" >&2; exit 1; }
  cmake --build "$cache/build/$name" -j "$jobs" >>"$cache/build/$name.log" 2>&1 &&
    cmake --install "$cache/build/$name" >>"$cache/build/$name.log" 2>&1 ||
    { tail -30 "$cache/build/$name.log" >&2; exit 1; }
}

build sdl2 "$(src_of 'libsdl2-2.26.5*')" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
build box2d "$(src_of 'box2d-2.4.1*')" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
build freetype "$(src_of 'freetype-2.12.1*')" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build sdl2_ttf "$(src_of 'libsdl2-ttf-2.20.1*')" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF

# Header-only pieces, copied so that the build never looks into /usr/include.
cp -r /usr/include/nlohmann "$prefix/include/"
mkdir -p "$prefix/share/cmake"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
mkdir -p "$prefix/include/stb"
cp /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$prefix/include/stb/"

echo "$stamp" >"$prefix/.stamp"
say "done"
echo "$prefix"

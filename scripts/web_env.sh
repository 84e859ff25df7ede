# Sourced by the browser build's scripts: points emscripten at a writable copy of its
# cache (Debian ships it frozen) and at Debian's acorn. Needs $cache set.
em_root=/usr/share/emscripten
if [ ! -f "$cache/emcache/.copied" ]; then
  echo "web: copying emscripten's cache to $cache/emcache" >&2
  rm -rf "$cache/emcache"
  cp -a "$em_root/cache" "$cache/emcache"
  touch "$cache/emcache/.copied"
fi
sed -e 's/^FROZEN_CACHE *=.*/FROZEN_CACHE = False/' "$em_root/.emscripten" >"$cache/emscripten.config"
printf "\nCACHE = '%s'\n" "$cache/emcache" >>"$cache/emscripten.config"
export EM_CONFIG="$cache/emscripten.config"
export NODE_PATH=/usr/share/nodejs

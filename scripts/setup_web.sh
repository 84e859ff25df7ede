#!/usr/bin/env bash
# Installs the Debian packages the browser build and its smoke test need, besides those
# of the desktop build (scripts/setup.sh). Does nothing when they are all present.
set -euo pipefail
pkgs=(
  emscripten binaryen node-acorn  # the compiler; emscripten's optimiser wants Debian's acorn
  cmake ninja-build dpkg-dev      # dpkg-dev unpacks the libraries' Debian source packages
  libstb-dev nlohmann-json3-dev fonts-dejavu-core  # headers and the font copied into the bundle
  chromium                        # the smoke test's browser
  python3                         # serves the page
)
command -v npm >/dev/null || pkgs+=(npm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup-web: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

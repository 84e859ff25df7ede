#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the headless runs need.
# Does nothing when they are all present.
set -euo pipefail
pkgs=(
  cmake ninja-build g++ clang pkg-config
  # libFuzzer and clang's sanitizer runtimes (scripts/fuzz.sh): clang only recommends
  # them, and the install below skips recommendations.
  libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libbox2d-dev nlohmann-json3-dev libstb-dev
  fonts-dejavu-core fontconfig libfontconfig1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

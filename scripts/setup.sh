#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the headless runs need.
# Does nothing when they are all present.
set -euo pipefail
pkgs=(
  cmake ninja-build g++ clang pkg-config
  # libFuzzer and clang's sanitizer runtimes (scripts/fuzz.sh): clang only recommends
  # them, and the install below skips recommendations.
  libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev
  libbox2d-dev nlohmann-json3-dev libstb-dev libimgui-dev zlib1g-dev
  fonts-dejavu-core fontconfig libfontconfig1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
exec bash "$(dirname "$0")/apt_install.sh" setup "${pkgs[@]}"

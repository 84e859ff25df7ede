#!/usr/bin/env bash
# Installs the Debian packages the browser build and its smoke test need, besides those
# of the desktop build (scripts/setup.sh). Does nothing when they are all present.
set -euo pipefail
pkgs=(
  emscripten binaryen node-acorn  # the compiler; emscripten's optimiser wants Debian's acorn
  cmake ninja-build dpkg-dev      # dpkg-dev unpacks the libraries' Debian source packages
  libstb-dev nlohmann-json3-dev   # headers
  chromium                        # the smoke test's browser
  python3                         # stages and serves the page
  brotli                          # the staged files' brotli copies
)
command -v npm >/dev/null || pkgs+=(npm)
exec bash "$(dirname "$0")/apt_install.sh" setup-web "${pkgs[@]}"

#!/usr/bin/env bash
# The browser build's smoke test: builds build/web/ (its libraries once per machine),
# installs the pinned playwright-core and runs tests/web against Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build_web.sh
cd tests/web
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
node --test

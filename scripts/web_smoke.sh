#!/usr/bin/env bash
# The browser build's smoke test: builds build/web/ (its libraries once per machine),
# installs the pinned playwright-core and runs tests/web against Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup_web.sh  # Debian's nodejs and npm among the rest, where they are missing
# The pinned playwright-core runs on the Node.js that tests/web/package.json names (Debian
# 12's own is 18); an older one is one line here rather than a stack from npm.
need="$(sed -n 's/.*"node": *">=\([0-9][0-9]*\)".*/\1/p' tests/web/package.json)"
have="$(node -p 'process.versions.node' 2>/dev/null || echo none)"
if [ "$have" = none ] || [ "${have%%.*}" -lt "$need" ]; then
  echo "web-smoke: the browser tests need Node.js $need or newer, found $have: apt-get install nodejs npm (Debian 12 has 18)" >&2
  exit 1
fi
bash scripts/build_web.sh
cd tests/web
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
node --test

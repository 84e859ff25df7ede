#!/usr/bin/env bash
# Lighthouse, an outside auditor, on the browser build (bench/lighthouse/run.mjs): builds
# build/web/ where it is missing, installs the pinned Lighthouse 12.2.3 (it runs on Node.js
# 18.16 and newer, so on Debian 12's own 18; version 13 needs 22) and Debian's Chromium,
# then audits the page as a phone loads it, three times unless --runs says otherwise.
#   scripts/lighthouse.sh [--landscape] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup_web.sh  # Debian's nodejs, npm and chromium, where they are missing
have="$(node -p 'process.versions.node' 2>/dev/null || echo none)"
if [ "$have" = none ] || ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 18 || (a === 18 && b >= 16) ? 0 : 1)'; then
  echo "lighthouse: Lighthouse 12.2.3 needs Node.js 18.16 or newer, found $have: apt-get install nodejs npm (Debian 12 has 18.19)" >&2
  exit 1
fi
[ -f build/web/site/index.html ] || bash scripts/build_web.sh
for dir in tests/web bench/lighthouse; do  # the game's server and Chromium's finder, then Lighthouse
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
CHROME_PATH="${CHROMIUM:-$(command -v chromium || command -v chromium-browser)}" node bench/lighthouse/run.mjs "$@"

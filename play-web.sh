#!/usr/bin/env bash
# The game in a browser: installs what is missing, builds into build/web/ and serves
# build/web/site/, which holds only what a browser downloads.
#   ./play-web.sh [--build-only] [PORT]     (PORT defaults to 8080, or $PORT)
set -euo pipefail
cd "$(dirname "$0")"
build_only=0
port="${PORT:-8080}"
for a in "$@"; do
  case "$a" in
    --build-only) build_only=1 ;;
    [0-9]*) port="$a" ;;
    *) echo "usage: ./play-web.sh [--build-only] [PORT]" >&2; exit 2 ;;
  esac
done
bash scripts/build_web.sh
[ "$build_only" = 1 ] && exit 0
lan="$(hostname -I 2>/dev/null | awk '{print $1}')"
echo
echo "Emberkeep is served at http://127.0.0.1:$port/ : open it in a browser here."
if [ -n "$lan" ]; then
  echo "From a phone on the same network, open http://$lan:$port/ (the server listens on"
  echo "every address of this machine, 0.0.0.0); hold the phone sideways, tap to play."
fi
echo "Ctrl-C stops the server."
exec python3 scripts/serve_web.py --bind 0.0.0.0 --port "$port" build/web/site

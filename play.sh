#!/usr/bin/env bash
# Sets up, builds and plays Emberkeep. Extra arguments go to the game (see README).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target emberkeep
exec ./build/release/emberkeep "$@"

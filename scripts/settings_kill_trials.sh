#!/usr/bin/env bash
# Kills a process that writes the settings store at COUNT seeded random moments (default
# 1000) and checks after each that the file holds the state of exactly one of its flushes
# and that the next start leaves no temporary file. The suite runs a few dozen of these.
#
#   scripts/settings_kill_trials.sh [COUNT] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target ek_tests
EK_SETTINGS_KILL_TRIALS="${1:-1000}" EK_SETTINGS_KILL_SEED="${2:-20240611}" \
  ./build/dev/ek_tests --gtest_filter='SettingsFileTest.KillDuringWritesLeavesOldOrNewFile'

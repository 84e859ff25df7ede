#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS each (default 5), seeded
# from the game's data, the test data and fuzz/seeds. Exits non-zero when a target finds a
# crash, a hang or runaway memory; the input that did it is left in build/fuzz/crashes/.
#
#   scripts/fuzz.sh [SECONDS]
#
# EK_FUZZ_REPORT_ONLY names targets whose findings are reported without failing the run
# (none by default), for a loader under rework.
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-5}"
report_only=" ${EK_FUZZ_REPORT_ONLY-} "

bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# name, -max_len, seed files and folders
targets=(
  "animator 16384 data/animators tests/data/animators"
  "art 32768 data/art tests/data/art tests/data/art/bad"
  "settings 4096 fuzz/seeds/settings"
  "input_line 4096 fuzz/seeds/input_line"
  "replay 65536 fuzz/seeds/replay fuzz/seeds/input_line tests/data/input"
  "run 70000 fuzz/seeds/run"
  "store 8192 fuzz/seeds/store"
  "scene 32768 data/scenes tests/data/scenes"
  "template 16384 data/templates tests/data/templates"
  "scene_budget 32768 fuzz/seeds/scene_budget tests/data/scenes"
  "layers 4096 data/layers.json tests/data/layers.json"
  "sounds 16384 data/sounds.json tests/data/sounds.json"
  "physics 4096 fuzz/seeds/physics"
  "pixel_font 16384 data/fonts"
  "build_order 4096 fuzz/seeds/build_order data/build_order.json tests/data/build_order.json"
  "reload 16384 fuzz/seeds/reload"
  "workbench 4096 fuzz/seeds/workbench"
  "command_line 4096 fuzz/seeds/command_line"
)

out=build/fuzz
mkdir -p "$out/crashes" "$out/logs"
failed=()
for entry in "${targets[@]}"; do
  read -r name max_len seeds <<<"$entry"
  corpus="$out/corpus/$name"
  seed_dir="$out/seeds/$name"
  mkdir -p "$corpus"
  rm -rf "$seed_dir" && mkdir -p "$seed_dir"
  # Named after their paths: data/layers.json and tests/data/layers.json are two seeds.
  for f in $(find $seeds -maxdepth 1 -type f); do cp "$f" "$seed_dir/$(echo "$f" | tr / _)"; done
  log="$out/logs/$name.log"
  status=0
  "$out/fuzz_$name" -max_total_time="$secs" -max_len="$max_len" -timeout=25 -rss_limit_mb=4096 \
    -dict=fuzz/json.dict -artifact_prefix="$out/crashes/$name-" -print_final_stats=1 \
    "$corpus" "$seed_dir" >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name: $runs runs in ${secs}s, no crash"
  else
    echo "fuzz: $name: FOUND A FAULT after $runs runs (status $status); see $log:"
    grep -E 'ERROR:|SUMMARY:|Test unit written|^==[0-9]+==' "$log" | head -5 | sed 's/^/  /'
    if [[ "$report_only" == *" $name "* ]]; then
      echo "fuzz: $name: reported only (EK_FUZZ_REPORT_ONLY)"
    else
      failed+=("$name")
    fi
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults found by: ${failed[*]}"
  exit 1
fi

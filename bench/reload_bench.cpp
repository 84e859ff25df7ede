// A data file saved while the game runs, read again: what the frame that takes it waits.
// A scene saved again is checked on a world of its own before it is built, so compare its
// row with a plain load of the same scene (one run, as a ratio); art is repainted at once.
#include <benchmark/benchmark.h>

#include "engine/app/runner.h"
#include "engine/data/reload.h"
#include "game/register.h"
#include "platform/graphics.h"
#include "platform/world.h"

#include "game_data.h"

namespace {

using namespace ek;

// The wave level loaded, its art read.
void wave(World& w) {
    static const bool registered = (register_engine_types(), register_game_types(), true);
    (void)registered;
    use_game_data(w);
    w.load_scene_now("Wave");
    textures(w);
}

void BM_LoadScene(benchmark::State& state) {
    World w;
    wave(w);
    for (auto _ : state) benchmark::DoNotOptimize(w.load_scene_now("Wave"));
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

void BM_Reload(benchmark::State& state, const char* file) {
    World w;
    wave(w);
    for (auto _ : state) benchmark::DoNotOptimize(reload_data_file(w, file).ok);
}
BENCHMARK_CAPTURE(BM_Reload, scene, "scenes/Wave.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload, art, "art/knight.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reload, sounds, "sounds.json")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

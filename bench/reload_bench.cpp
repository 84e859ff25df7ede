// A data file saved while the game runs, read again: what the frame that takes it waits.
// A scene saved again is checked on a world of its own before it is built, so compare its
// row with a plain load of the same scene (one run, as a ratio); art is repainted at once.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "engine/data/reload.h"
#include "game/register.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/world.h"

namespace {

using namespace ek;

void setup(World& w) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        register_engine_types();
        register_game_types();
    }
    std::string here = __FILE__;  // the bench binaries are not told where the sources are
    w.set_data_dir(here.substr(0, here.rfind('/')) + "/../data");
    w.log().set_echo(false);
}

void BM_LoadScene(benchmark::State& state) {
    World w;
    setup(w);
    for (auto _ : state) benchmark::DoNotOptimize(w.load_scene_now("Wave"));
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

void BM_ReloadScene(benchmark::State& state) {
    World w;
    setup(w);
    w.load_scene_now("Wave");
    for (auto _ : state) benchmark::DoNotOptimize(reload_data_file(w, "scenes/Wave.json").ok);
}
BENCHMARK(BM_ReloadScene)->Unit(benchmark::kMillisecond);

void BM_ReloadArt(benchmark::State& state) {
    World w;
    setup(w);
    w.load_scene_now("Wave");
    textures(w);
    for (auto _ : state) benchmark::DoNotOptimize(reload_data_file(w, "art/knight.json").ok);
}
BENCHMARK(BM_ReloadArt)->Unit(benchmark::kMillisecond);

void BM_ReloadSounds(benchmark::State& state) {
    World w;
    setup(w);
    w.load_scene_now("Wave");
    for (auto _ : state) benchmark::DoNotOptimize(reload_data_file(w, "sounds.json").ok);
}
BENCHMARK(BM_ReloadSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

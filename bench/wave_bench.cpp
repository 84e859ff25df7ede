// A frame of the wave level with N soldiers dying at once: each death copies the spark
// template in every frame for a second and a half, so copies must stay cheap. Compare the
// rows of one run (N = 0 is the level standing still).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "enemies/active_agent.h"
#include "enemies/enemy.h"
#include "enemies/enemy_behavior.h"
#include "engine/app/runner.h"
#include "game/register.h"
#include "platform/log.h"
#include "platform/world.h"

#include "game_data.h"

namespace {

using namespace ek;

void BM_DyingSoldiers(benchmark::State& state) {
    register_engine_types();
    register_game_types();
    World w;
    use_game_data(w);
    w.load_scene_now("Wave");
    Object& spawner = *w.find_path("Spawner");
    spawner.get<ActiveAgent>().set_enabled(false);
    w.step_frame(1.0f / 60.0f);
    const int n = static_cast<int>(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        // A fresh batch of ten strikes every second: the effect lasts 1.5 s, so about
        // ten are always dying.
        if (frame++ % 60 == 0) {
            state.PauseTiming();
            for (int i = 0; i < n; ++i) {
                Object& s = w.instantiate(*spawner.get<ActiveAgent>().enemyPrefab, {4.0f + static_cast<float>(i) * 0.3f, 3});
                s.get<Enemy_Behavior>().player = nullptr;
                s.get<Enemy>().Health = 1;
            }
            w.step_frame(1.0f / 60.0f);
            for (Object& o : w.objects())
                if (auto e = o.find<Enemy>(); e && e->Health == 1) e->TakeDamage(2);
            state.ResumeTiming();
        }
        w.step_frame(1.0f / 60.0f);
    }
    state.counters["objects"] = static_cast<double>(w.object_count());
}
BENCHMARK(BM_DyingSoldiers)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Animation controllers and particles per frame, at growing counts: the cost per item
// should stay flat (compare the items_per_second of the rows in one run).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "platform/animator.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/world.h"

#include "game_data.h"

namespace {

using namespace ek;

void setup(World& w) {
    register_engine_types();
    use_game_data(w);
}

// Walking knights on the demo controller: frames change and a parameter flips now and then.
void BM_AnimControllers(benchmark::State& state) {
    World w;
    setup(w);
    std::vector<AnimController*> all;
    for (int i = 0; i < state.range(0); ++i) {
        Object& o = w.create_object("Knight");
        auto& a = o.add<AnimController>();
        a.controller = "demo";
        all.push_back(&a);
    }
    std::uint64_t n = 0;
    for (auto _ : state) {
        if (++n % 30 == 0)
            for (auto* a : all) a->set_bool("Walking", (n / 30) % 2 == 1);
        w.step_frame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AnimControllers)->Arg(100)->Arg(1000)->Arg(10000);

// Looping emitters that keep about 60 particles each alive.
void BM_Particles(benchmark::State& state) {
    World w;
    setup(w);
    for (int i = 0; i < state.range(0); ++i) {
        Object& o = w.create_object("Emitter", {static_cast<float>(i), 0});
        o.set_active(false);
        auto& p = o.add<Particles>();
        p.rate = 60;
        p.lifetime = 1;
        p.spread = 90;
        p.gravity = 1;
        o.set_active(true);
    }
    for (int i = 0; i < 120; ++i) w.step_frame(1.0f / 60.0f);  // reach the steady count
    for (auto _ : state) w.step_frame(1.0f / 60.0f);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 60);
}
BENCHMARK(BM_Particles)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();

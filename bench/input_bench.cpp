// A flood of key events in one frame (a stuck key repeater, a hostile recording): the cost
// per event should stay flat as the flood grows (compare items_per_second of the rows).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/world.h"

namespace {

using namespace ek;

void BM_KeyFlood(benchmark::State& state) {
    register_engine_types();
    World w;
    w.log().set_echo(false);
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i) names.push_back("Key" + std::to_string(i));
    for (auto _ : state) {
        for (const auto& n : names) input(w).inject(InputEvent::key_press(n));
        w.step_frame(1.0f / 60.0f);
        for (const auto& n : names) input(w).inject(InputEvent::key_release(n));
        w.step_frame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_KeyFlood)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

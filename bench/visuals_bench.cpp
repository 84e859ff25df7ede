// The procedural textures: a frame of the static canvas (two routines redrawing it, as
// after its start) and the star field's one-off painting, at two sizes each.
#include <benchmark/benchmark.h>

#include "engine/app/runner.h"
#include "game/register.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "visuals/simplex_noise_canvas.h"
#include "visuals/star_field.h"

namespace {

using namespace ek;

void setup(World& w) {
    register_engine_types();
    register_game_types();
    w.log().set_echo(false);
}

void BM_NoiseCanvasFrame(benchmark::State& state) {
    World w;
    setup(w);
    Object& o = w.create_object("Static");
    o.set_active(false);
    o.add<UiRect>().size = {static_cast<float>(state.range(0)), static_cast<float>(state.range(1))};
    o.add<UiImage>();
    o.add<SimplexNoiseCanvas>();
    o.set_active(true);
    w.step_frame(1.0f / 60.0f);
    for (auto _ : state) w.step_frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1) * 2);  // pixels drawn
}
BENCHMARK(BM_NoiseCanvasFrame)->Args({300, 200})->Args({1024, 576})->Unit(benchmark::kMicrosecond);

void BM_StarField(benchmark::State& state) {
    World w;
    setup(w);
    for (auto _ : state) {
        Object& o = w.create_object("Sky");
        o.set_active(false);
        auto& s = o.add<StarField>();
        s.width = s.height = static_cast<int>(state.range(0));
        o.set_active(true);
        w.step_frame(1.0f / 60.0f);  // its set-up paints the sky
        state.PauseTiming();
        w.destroy(o);
        if (Ref<Object> sky = w.find_path("StarField")) w.destroy(*sky);
        w.step_frame(1.0f / 60.0f);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_StarField)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The core's hot paths: waiting routines, template copies, lookups by tag and by type.
#include <benchmark/benchmark.h>

#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "platform/log.h"
#include "platform/world.h"

namespace {

using namespace ek;

class Sleeper : public Behaviour {
public:
    Routine Sleep() {
        for (;;) co_await wait_seconds(1000.0f);
    }
    EK_TYPE(Sleeper) {}
};

// Counts the frames it sees, by a routine that wakes every frame...
class Waker : public Behaviour {
public:
    int ticks = 0;
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await next_frame();
        }
    }
    EK_TYPE(Waker) {}
};

// ... or as an on_frame timer does, its period a frame or less.
class FrameTimer : public Behaviour {
public:
    int ticks = 0;
    float period = 0, left = 0;
    void on_frame() override {
        left -= world().delta_time();
        if (left > 0) return;
        left += period;
        ++ticks;
    }
    EK_TYPE(FrameTimer) {}
};

class Holder : public Behaviour {
public:
    Ref<Object> link;
    int n = 0;
    EK_TYPE(Holder) { d.field("link", &Holder::link).field("n", &Holder::n); }
};

void register_types() {
    static bool once = [] {
        register_engine_types();
        Registry::types().add<Sleeper>();
        Registry::types().add<Waker>();
        Registry::types().add<FrameTimer>();
        Registry::types().add<Holder>();
        return true;
    }();
    (void)once;
}

// Frames of a world of N objects, each with one behaviour of type B, on which `start`
// starts what the benchmark measures (or nothing). Every pair compared below has the same
// owners, so that the pair's ratio is what the routines cost beside them.
template <class B, class Start>
void frames_of(benchmark::State& state, Start start) {
    register_types();
    World w;
    w.log().set_echo(false);
    const auto n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) start(w.create_object("s").add<B>());
    w.step_frame(1.0f / 60.0f);
    for (auto _ : state) w.step_frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
}

// N behaviours, each with a routine waiting on game time: waiting costs a frame nothing...
void BM_WaitingRoutines(benchmark::State& state) {
    frames_of<Sleeper>(state, [](Sleeper& s) { s.start_routine(s.Sleep()); });
}
BENCHMARK(BM_WaitingRoutines)->Arg(10000)->Arg(100000);

// ... beside the same behaviours with no routine.
void BM_IdleBehaviours(benchmark::State& state) {
    frames_of<Sleeper>(state, [](Sleeper&) {});
}
BENCHMARK(BM_IdleBehaviours)->Arg(10000)->Arg(100000);

// N behaviours, each with a routine that wakes in every frame...
void BM_WakingRoutines(benchmark::State& state) {
    frames_of<Waker>(state, [](Waker& s) { s.start_routine(s.Tick()); });
}
BENCHMARK(BM_WakingRoutines)->Arg(1000)->Arg(10000);

// ... beside N behaviours that count the frames in on_frame.
void BM_FrameTimers(benchmark::State& state) {
    frames_of<FrameTimer>(state, [](FrameTimer&) {});
}
BENCHMARK(BM_FrameTimers)->Arg(1000)->Arg(10000);

// Copy a five-object template (a root with four children, each with a behaviour that
// refers inside the tree) and destroy the copy at the end of the frame.
void BM_InstantiateDestroy(benchmark::State& state) {
    register_types();
    World w;
    w.log().set_echo(false);
    Object& root = w.create_object("root");
    auto& h = root.add<Holder>();
    for (int i = 0; i < 4; ++i) {
        Object& k = w.create_object("kid" + std::to_string(i));
        k.set_parent(&root);
        k.add<Holder>().link = &root;
        if (i == 0) h.link = &k;
    }
    root.set_active(false);
    for (auto _ : state) {
        Object& copy = w.instantiate(root, {1, 2});
        copy.set_active(true);
        w.destroy(copy);
        w.step_frame(1.0f / 60.0f);
    }
}
BENCHMARK(BM_InstantiateDestroy);

// 10,000 objects, of which 100 carry the tag "Enemy".
void tag_some(World& w) {
    for (int i = 0; i < 10000; ++i) {
        Object& o = w.create_object("o");
        if (i % 100 == 0) o.set_tag("Enemy");
    }
}

// All active objects with a tag, among 10,000 objects of which 100 carry it.
void BM_FindAllWithTag(benchmark::State& state) {
    register_types();
    World w;
    tag_some(w);
    for (auto _ : state) {
        auto found = w.find_all_with_tag("Enemy");
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_FindAllWithTag);

// The spawner's end-of-wave count, run in every frame: the active objects with a tag,
// walked where the world keeps them (among 10,000 objects of which 100 carry it)...
void BM_CountTaggedByWalk(benchmark::State& state) {
    register_types();
    World w;
    tag_some(w);
    for (auto _ : state) {
        int n = 0;
        for (Object& o : w.tagged("Enemy")) n += o.active() ? 1 : 0;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_CountTaggedByWalk);

// ... and, for the ratio, the same count over a bare vector of the same objects.
void BM_CountTaggedInABareVector(benchmark::State& state) {
    register_types();
    World w;
    std::vector<Object*> tagged;
    for (int i = 0; i < 10000; ++i) {
        Object& o = w.create_object("o");
        if (i % 100 == 0) tagged.push_back(&o);
    }
    for (auto _ : state) {
        int n = 0;
        for (const Object* o : tagged) n += o->active() ? 1 : 0;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_CountTaggedInABareVector);

// A search of the scene for the first object of a type (the boss's second phase and
// fade): here the last of 10,000 objects.
void BM_FindFirstOfAType(benchmark::State& state) {
    register_types();
    World w;
    for (int i = 0; i < 10000; ++i) w.create_object("o");
    w.create_object("holder").add<Holder>();
    for (auto _ : state) benchmark::DoNotOptimize(w.find_first<Holder>().get());
}
BENCHMARK(BM_FindFirstOfAType);

}  // namespace

BENCHMARK_MAIN();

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
        Registry::types().add<Holder>();
        return true;
    }();
    (void)once;
}

// How the N sleepers are laid out: all routines on one behaviour, a routine on each of N
// behaviours, or N behaviours with no routine.
enum class Sleepers { one_with_all, each_with_one, idle };

// One frame of a world of sleepers.
void frames_of(benchmark::State& state, Sleepers layout) {
    register_types();
    World w;
    w.log().set_echo(false);
    const auto n = static_cast<int>(state.range(0));
    Sleeper* one = layout == Sleepers::one_with_all ? &w.create_object("s").add<Sleeper>() : nullptr;
    for (int i = 0; i < n; ++i) {
        Sleeper& s = one ? *one : w.create_object("s").add<Sleeper>();
        if (layout != Sleepers::idle) s.start_routine(s.Sleep());
    }
    for (auto _ : state) w.step_frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
}

// N routines waiting on game time, all of one behaviour: what waiting routines cost a
// frame, the behaviours aside.
void BM_WaitingRoutines(benchmark::State& state) { frames_of(state, Sleepers::one_with_all); }
BENCHMARK(BM_WaitingRoutines)->Arg(10000)->Arg(100000);

// The same N routines, each on a behaviour of its own (the routines and the behaviours).
void BM_WaitingRoutinesEach(benchmark::State& state) { frames_of(state, Sleepers::each_with_one); }
BENCHMARK(BM_WaitingRoutinesEach)->Arg(10000)->Arg(100000);

// The same behaviours with no routine: what the routines are measured against.
void BM_IdleBehaviours(benchmark::State& state) { frames_of(state, Sleepers::idle); }
BENCHMARK(BM_IdleBehaviours)->Arg(10000)->Arg(100000);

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

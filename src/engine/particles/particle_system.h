#pragma once
// Moves the particles of every enabled emitter and hands them to the draw list, at the
// start of the drawing phase with the scaled frame time (paused game time freezes them).
#include <vector>

#include "engine/core/live_list.h"
#include "engine/core/world_impl.h"
#include "platform/particles.h"

namespace ek {

template <>
struct EnginePart<Particles>;
using ParticleSystem = EnginePart<Particles>;

template <>
struct EnginePart<Particles> : public Subsystem {
public:
    explicit EnginePart(WorldImpl& w) : w_(w) {}
    int order() const override { return 50; }
    void draw(float dt) override;

    void add(Particles& p);
    void remove(Particles& p);
    WorldImpl& world() { return w_; }

private:
    // Finds the emitter's sprite (once a name); false, told once, when there is none.
    bool look_up(Particles& p);
    void submit(Particles& p);
    WorldImpl& w_;
    LiveList<Particles, &Particles::slot_> live_;
};

void register_particle_types();

}  // namespace ek

#pragma once
// Moves the particles of every enabled emitter and hands them to the draw list, at the
// start of the drawing phase with the scaled frame time (paused game time freezes them).
#include <vector>

#include "engine/core/world_impl.h"

namespace ek {

class Particles;

class ParticleSystem : public Subsystem {
public:
    explicit ParticleSystem(WorldImpl& w) : w_(w) {}
    int order() const override { return 50; }
    void draw(float dt) override;

    void add(Particles& p);
    void remove(Particles& p);
    WorldImpl& world() { return w_; }

private:
    void submit(Particles& p);
    WorldImpl& w_;
    std::vector<Particles*> live_;  // enabled order; null where one left
    bool holes_ = false;
};

void register_particle_types();

}  // namespace ek

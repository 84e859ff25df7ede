#pragma once
// Shapes that behaviours draw for the debug overlay (F1): kept for the frame they are
// asked for and drawn over the world, only while the overlay is shown.
#include <vector>

#include "engine/core/world_impl.h"
#include "platform/math.h"

namespace ek {

class DebugShapes : public Subsystem {
public:
    explicit DebugShapes(WorldImpl& w) : w_(w) {}
    int order() const override { return 65; }  // after the sprites, into the same list
    void draw(float dt) override;
    void circle(Vec2 centre, float radius, Color c) { circles_.push_back({centre, radius, c}); }

private:
    struct Circle {
        Vec2 centre;
        float radius;
        Color colour;
    };
    WorldImpl& w_;
    std::vector<Circle> circles_;
};

}  // namespace ek

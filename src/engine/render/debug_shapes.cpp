/*
 * Queues circles asked for during a frame and turns each into 32 thin quads on the world draw
 * list, then forgets them. debug_circle drops the request unless the overlay is shown.
 */
#include "engine/render/debug_shapes.h"

#include <cmath>

#include "engine/render/draw_list.h"
#include "engine/ui/debug_overlay.h"
#include "platform/graphics.h"

namespace ek {

bool debug_shown(World& w) {
    // Having no overlay system counts as not shown.
    const auto* overlay = impl_of(w).find_system<DebugOverlay>();
    return overlay && overlay->shown();
}

void debug_circle(World& w, Vec2 centre, float radius, Color c) {
    if (debug_shown(w)) impl_of(w).system<DebugShapes>().circle(centre, radius, c);
}

// A ring of thin quads, one a segment.
void DebugShapes::draw(float) {
    if (circles_.empty()) return;
    DrawList& list = w_.system<DrawList>();
    if (!list.has_reader()) {
        // Emptied even with no reader, or the queue would grow frame after frame.
        circles_.clear();
        return;
    }
    constexpr int kSegments = 32;
    constexpr float kWidth = 0.04f;
    const int layer = sorting_layer_index("Effects");
    for (const Circle& k : circles_)
        for (int i = 0; i < kSegments; ++i) {
            float a0 = 2 * pi * static_cast<float>(i) / kSegments, a1 = 2 * pi * static_cast<float>(i + 1) / kSegments;
            Vec2 p0{k.centre.x + k.radius * std::cos(a0), k.centre.y + k.radius * std::sin(a0)};
            Vec2 p1{k.centre.x + k.radius * std::cos(a1), k.centre.y + k.radius * std::sin(a1)};
            WorldQuad q;
            q.position = (p0 + p1) * 0.5f;
            q.size = {(p1 - p0).length(), kWidth};
            q.rotation = std::atan2(p1.y - p0.y, p1.x - p0.x);
            q.tint = k.colour;
            q.layer = layer;
            // A high order puts the rings over lower-ordered quads in the Effects layer.
            q.order = 1 << 20;
            list.add(q);
        }
    circles_.clear();
}

}  // namespace ek

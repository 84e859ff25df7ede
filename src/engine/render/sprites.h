#pragma once
// The sprite phase: every enabled Sprite on an active object becomes one world quad.
// Sprites fill the draw list whether or not a renderer is attached; a quad is a small
// copy, and tests read the list without any SDL.
#include <vector>

#include "engine/core/live_list.h"
#include "engine/core/world_impl.h"
#include "platform/graphics.h"

namespace ek {

class DrawList;

class SpriteSystem : public Subsystem {
public:
    explicit SpriteSystem(WorldImpl& w);
    int order() const override { return 60; }
    void draw(float dt) override;

    void add(Sprite* s) { sprites_.add(*s); }
    void remove(Sprite* s) { sprites_.remove(*s); }
    void add(Camera* c) { cameras_.push_back(c); }
    void remove(Camera* c);
    // The enabled camera on the earliest made object, or null.
    Camera* main_camera() const;

private:
    void submit(const Sprite& s);
    DrawList& list_;
    LiveList<Sprite, &Sprite::slot_> sprites_;  // in the order they were enabled
    std::vector<Camera*> cameras_;
};

void register_render_types();

}  // namespace ek

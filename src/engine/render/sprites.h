#pragma once
// The sprite phase: every enabled Sprite on an active object becomes one world quad, while
// something reads the draw list (a renderer, or a test that asks: a quad is a small copy,
// and tests read the list without any SDL). Without one nothing is drawn; where a test
// keeps what the world reached, what each sprite shows is noted.
#include <vector>

#include "engine/core/live_list.h"
#include "engine/core/world_impl.h"
#include "platform/graphics.h"

namespace ek {

class DrawList;
struct WorldQuad;
class Body;

template <>
struct EnginePart<Sprite>;
using SpriteSystem = EnginePart<Sprite>;

template <>
struct EnginePart<Sprite> : public Subsystem {
public:
    explicit EnginePart(WorldImpl& w);
    int order() const override { return 60; }
    void draw(float dt) override;

    void add(Sprite* s) { sprites_.add(*s); }
    void remove(Sprite* s) { sprites_.remove(*s); }
    void add(Camera* c) { cameras_.push_back(c); }
    void remove(Camera* c);
    // The enabled camera on the earliest made object, or null.
    Camera* main_camera() const;
    // A refused tile count is one error line (until it is fixed); the counts to draw.
    void check_tiles(Sprite& s, int* nx = nullptr, int* ny = nullptr);
    // The quad of one tile of the sprite as it would be drawn now (null when it shows
    // nothing); a tiled sprite repeats it from the grid's corner.
    static const SpriteDef* quad_of(const Sprite& s, WorldQuad& q);
    static void quad_of(const Sprite& s, const SpriteDef& def, WorldQuad& q);
    // Draws a sprite of another world in this one (a race's ghost), its colour times
    // `tint`: its named sprite as this world's library has it (one made at run time is
    // that world's own, and is left out).
    void submit_from(Sprite& s, Color tint);
    // The enabled sprites of active objects, in the order they are drawn when they tie.
    template <class F>
    void each(F&& f) {
        sprites_.each(f);
    }

private:
    void submit(Sprite& s);
    // The quad, once or over its grid of tiles.
    void add(Sprite& s, WorldQuad q, const SpriteDef& def);
    WorldImpl& w_;
    DrawList& list_;
    const EnginePart<Body>* physics_ = nullptr;  // this frame's, when the world has one
    LiveList<Sprite, &Sprite::slot_> sprites_;  // in the order they were enabled
    std::vector<Camera*> cameras_;
};

// How many times a sprite repeats across and up: counts round to whole numbers of at
// least 1. False (and 1 x 1) when the request is not finite or passes Sprite::max_tiles.
bool tile_counts(Vec2 tiles, int& nx, int& ny);

void register_render_types();

}  // namespace ek

#pragma once
// What a frame draws, gathered by sprites, particles and the UI, then drawn by the
// renderer: world quads sorted by layer, order and submission, then screen quads in
// submission order over them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world_impl.h"
#include "platform/graphics.h"

namespace ek {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

struct WorldQuad {
    TextureId texture = 0;
    PixelRect src;         // texture pixels; w = 0 means the whole texture
    Vec2 position;         // world position of the pivot
    Vec2 size;             // world units (scale applied; negative mirrors)
    Vec2 pivot{0.5f, 0.5f};
    float rotation = 0;    // radians
    Color tint{1, 1, 1, 1};
    bool flip_x = false, flip_y = false;
    int layer = 0;         // sorting layer index
    int order = 0;
    std::uint32_t seq = 0;  // filled in by the list
    bool operator==(const WorldQuad&) const = default;
};

// Canvas coordinates: the reference resolution (1920 x 1080), x right, y down.
struct ScreenQuad {
    TextureId texture = 0;
    PixelRect src;
    float x = 0, y = 0, w = 0, h = 0;
    Color tint{1, 1, 1, 1};
    // The source holds screen pixels (rendered text): it is drawn one to one from the
    // nearest whole pixel, never stretched by a pixel when its edges round apart.
    bool screen_pixels = false;
    bool operator==(const ScreenQuad&) const = default;
};

// Where the canvas sits in the window: canvas point * scale + offset = window pixel.
struct Viewport {
    int window_w = 1280, window_h = 720;
    float scale = 1280.0f / 1920.0f;
    float offset_x = 0, offset_y = 0;
    // The mouse is placed in the window's own units, which a high-density screen (a phone,
    // a scaled desktop) draws with more pixels each: mouse point * these = window pixel.
    float mouse_x = 1, mouse_y = 1;
    Vec2 to_canvas(float wx, float wy) const { return {(wx - offset_x) / scale, (wy - offset_y) / scale}; }
    Vec2 mouse_to_canvas(int mx, int my) const {
        return to_canvas(static_cast<float>(mx) * mouse_x, static_cast<float>(my) * mouse_y);
    }
};

class DrawList : public Subsystem {
public:
    explicit DrawList(WorldImpl&) {}
    int order() const override { return 5; }
    // Cleared at the start of each frame's drawing phase (this goes first in it), so
    // between frames the list holds what the last frame drew: a screenshot can redraw it.
    void draw(float) override { clear(); }
    void begin_frame(float) override {}

    // Whether anything will read the list: a renderer (a window, or a surface for a
    // screenshot) or a test that asks. Without one, nothing is drawn into it: a headless
    // run builds no quads, looks up no textures and renders no text.
    void add_reader() { ++readers_; }
    bool has_reader() const { return readers_ > 0; }

    void add(WorldQuad q) {
        q.seq = static_cast<std::uint32_t>(world.size());
        world.push_back(q);
    }
    void add(const ScreenQuad& q) { screen.push_back(q); }
    void clear() {
        world.clear();
        screen.clear();
        items.clear();
    }

    std::vector<WorldQuad> world;
    std::vector<ScreenQuad> screen;
    // What the engine's own screens (the test ad, a shared run's controls) showed in the
    // frame, for what asks where the player's fingers and eyes meet the screen: each button's
    // box and each line's, by its text (which lives in the screen's own label).
    struct ScreenItem {
        const std::string* text;
        float x, y, w, h;
        bool button;
    };
    std::vector<ScreenItem> items;
    Viewport viewport;  // kept up to date by the renderer
    int readers_ = 0;
    static constexpr float canvas_width = 1920;
    static constexpr float canvas_height = 1080;
    // The art's grid, which the world and the HUD are drawn at before the picture is scaled
    // to a larger screen: the HUD's art has a pixel for every three canvas pixels, the
    // world's (16 a unit, under the levels' camera of 5.625 units) two to each of its own.
    static constexpr int picture_width = 640;
    static constexpr int picture_height = 360;
};

// Sorting layers, back to front: Background, Default, Characters, Foreground, Effects.
// An unknown name sorts as Default.
int sorting_layer_index(std::string_view name);
// The sorting layers, back to front.
const std::vector<std::string>& sorting_layer_names();

}  // namespace ek

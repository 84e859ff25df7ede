#pragma once
// Textures, sprites, sprite renderers and the camera, as the game sees them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.h"
#include "platform/math.h"

namespace ek {

class World;

using TextureId = std::uint32_t;  // 0: no texture (a plain white pixel)

// A sprite: a rectangle of a texture, its pivot (0..1 of the rectangle, from the
// bottom-left) and how many texture pixels make one world unit.
struct SpriteDef {
    TextureId texture = 0;
    int x = 0, y = 0, w = 1, h = 1;  // texture pixels, y down from the texture's top
    Vec2 pivot{0.5f, 0.5f};
    float pixels_per_unit = 100;
    bool operator==(const SpriteDef&) const = default;
};

// Writable RGBA8 textures kept on the CPU; the renderer uploads a texture the next time
// it is drawn after apply(). Also the library of named sprites (art files and sprites
// made at run time).
class Textures {
public:
    static constexpr int max_side = 8192;  // pixels each way; create() refuses more

    TextureId create(int width, int height, bool mipmaps = false, std::string name = {});
    // A texture whose pixels are made the first time anything reads or writes them (a
    // renderer uploading it, a screenshot, a test): `paint` fills them then, once. The
    // art's atlases are made so, so that a world nothing draws makes no pixels.
    using Painter = std::function<void(std::uint8_t* rgba)>;
    TextureId create_painted(int width, int height, std::string name, Painter paint);
    // Whether the pixels exist yet (a painted texture's, once read).
    bool has_pixels(TextureId id) const { return valid(id) && !textures_[id - 1].paint; }
    // Frees a texture made at run time (its owner is done with it); its id may come back
    // from a later create().
    void release(TextureId id);
    bool valid(TextureId id) const { return id > 0 && id <= textures_.size() && textures_[id - 1].live; }
    // Textures alive now, and how many were released so far (a renderer's copies of
    // released ones can go when this changes).
    std::size_t live_count() const { return textures_.size() - free_.size(); }
    std::uint64_t releases() const { return releases_; }
    int width(TextureId id) const;
    int height(TextureId id) const;
    bool mipmaps(TextureId id) const;
    const std::string& name(TextureId id) const;
    // Pixels in rows from the top, each 4 bytes R, G, B, A.
    std::uint8_t* pixels(TextureId id);
    const std::uint8_t* pixels(TextureId id) const;
    void set_pixel(TextureId id, int x, int y, Color c);  // y from the top; outside is ignored
    Color get_pixel(TextureId id, int x, int y) const;
    // Marks the pixels as changed: the renderer uploads them before the next draw.
    void apply(TextureId id);
    // The live texture of that name (the first made), or 0.
    TextureId find(std::string_view name) const;
    // Live textures whose names start so ("art/"), in id order.
    std::vector<TextureId> named_with(std::string_view prefix) const;
    // New pixels, of a new size if need be, for a texture in use: whatever draws it shows
    // them from the next frame (art saved again while the game runs).
    void replace(TextureId id, int width, int height, std::vector<std::uint8_t> rgba);
    std::uint64_t version(TextureId id) const;

    void add_sprite(std::string name, SpriteDef def);
    // Forgets the sprites whose names start so ("knight/").
    void remove_sprites(std::string_view prefix);
    const SpriteDef* sprite(std::string_view name) const;
    // Counts the changes to the sprite library: a pointer sprite() gave stays good while
    // this is the same.
    std::uint64_t sprites_version() const { return sprites_version_; }
    std::vector<std::string> sprite_names() const;

private:
    struct Texture {
        int w, h;
        bool mipmaps;
        std::string name;
        std::vector<std::uint8_t> rgba;
        std::uint64_t version = 1;
        bool live = true;
        Painter paint;  // set until the pixels are first needed
    };
    TextureId add(Texture t);
    // The texture with its pixels made: the one place that runs a painter.
    Texture& made(TextureId id) const;
    mutable std::vector<Texture> textures_;  // a read may make a painted texture's pixels
    std::vector<TextureId> free_;
    std::uint64_t releases_ = 0;
    std::vector<std::pair<std::string, SpriteDef>> sprites_;  // sorted by name
    std::uint64_t sprites_version_ = 1;
};

Textures& textures(World& w);

// Draws a sprite at its object's position, rotation and scale (a negative scale mirrors).
class Sprite : public Component {
    EK_TYPE(Sprite);
public:
    std::string sprite;  // a sprite of the library, by name ("knight/idle_0"); "" for none
    Color color{1, 1, 1, 1};
    bool flip_x = false;
    bool flip_y = false;
    std::string sorting_layer = "Default";
    int order = 0;
    Vec2 tiles{1, 1};  // repeat the sprite this many times across and up (ground, walls)
    // At most this many tiles in all; a sprite asking for more (or for a count that is
    // not a number) is drawn once, with one logged error.
    static constexpr int max_tiles = 4096;

    // Shows a sprite made at run time (it replaces the named one). With `owns_texture`
    // the texture was painted for this sprite alone: it is released when the sprite is
    // destroyed or shows another one.
    void set_sprite(const SpriteDef& def, bool owns_texture = false);
    void set_sprite(std::string_view name);
    // What is drawn: the run-time sprite, else the named one, else nothing.
    const SpriteDef* current() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override { release_owned(); }

private:
    template <class>
    friend struct EnginePart;
    void release_owned();
    SpriteDef custom_{};
    bool has_custom_ = false;
    TextureId owned_ = 0;          // released with the sprite
    bool tiles_reported_ = false;  // a refused tile count is logged once, until it is fixed
    std::size_t slot_ = static_cast<std::size_t>(-1);  // place in the sprite system's list
    // The named sprite and the sorting layer as last looked up: a frame compares names,
    // and looks up again only what changed.
    mutable std::string looked_up_, layer_name_;
    mutable const SpriteDef* def_ = nullptr;
    mutable std::uint64_t def_version_ = 0;
    mutable int layer_ = -1;
};

// An orthographic camera: `size` is half the visible height in world units.
class Camera : public Component {
    EK_TYPE(Camera);
public:
    float size = 5;
    Color background{0.08f, 0.08f, 0.12f, 1};
    void on_enable() override;
    void on_disable() override;
};

// The camera that draws the world: the first active one.
Ref<Object> main_camera(World& w);

// Debug drawing, seen only while the debug overlay (F1) is shown and never in play: a
// circle drawn in the frame it is asked for.
bool debug_shown(World& w);
void debug_circle(World& w, Vec2 centre, float radius, Color c);

}  // namespace ek

/*
 * Turns sprites into world quads on the draw list each frame, and picks the camera the world is
 * seen through. Sprites and cameras join the system when enabled and leave it when disabled. A
 * frame runs from draw through submit, which resolves the picture, fills a quad and lets physics
 * override its place, to add, which expands tiling. Another caller can push a single tinted sprite
 * through submit_from, which shares the quad filling and the tiling. Picture lookups, layer
 * indices and the tile error flag are cached on the sprite itself, so an unchanged sprite costs
 * little per frame.
 */
#include "engine/render/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/physics_system.h"
#include "engine/render/draw_list.h"
#include "platform/world.h"

namespace ek {

SpriteSystem::EnginePart(WorldImpl& w) : w_(w), list_(w.system<DrawList>()) {}

// On failure both counts stay 1, so a caller that ignores the result still draws one tile.
bool tile_counts(Vec2 tiles, int& nx, int& ny) {
    nx = ny = 1;
    if (!std::isfinite(tiles.x) || !std::isfinite(tiles.y)) return false;
    // Clamped before rounding: no integer holds 1e30.
    const float limit = static_cast<float>(Sprite::max_tiles);
    // The upper bound is one past the limit, so an oversized count still fails the product test
    // below instead of being cut to a legal one. Counts under 1, negative ones too, become 1, and
    // 2.5 rounds to 3.
    const long x = std::lround(std::clamp(tiles.x, 1.0f, limit + 1));
    const long y = std::lround(std::clamp(tiles.y, 1.0f, limit + 1));
    if (x * y > Sprite::max_tiles) return false;
    nx = static_cast<int>(x);
    ny = static_cast<int>(y);
    return true;
}

void SpriteSystem::remove(Camera* c) { cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), c), cameras_.end()); }

// The lowest object id wins, so the order in which cameras were enabled does not matter. Null when
// no camera is enabled.
Camera* SpriteSystem::main_camera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_)
        if (!best || c->object().id() < best->object().id()) best = c;
    return best;
}

void SpriteSystem::draw(float) {
    if (!list_.has_reader()) {
        if (w_.reached) sprites_.each([](Sprite& sprite) { sprite.current(); });  // what it shows is reached
        return;
    }
    // Looked up afresh each frame; null in a world without physics, and submit then keeps the
    // object's own place.
    physics_ = w_.find_system<PhysicsSystem>();
    sprites_.each([this](Sprite& sprite) { submit(sprite); });
}

// Logs a bad count once, not every frame: the flag clears only when the counts are valid again, so
// a later mistake is reported anew. Either pointer may be null when only the check is wanted.
void SpriteSystem::check_tiles(Sprite& s, int* nx, int* ny) {
    int x = 1, y = 1;
    if (tile_counts(s.tiles, x, y)) {
        s.tiles_reported_ = false;
    } else if (!s.tiles_reported_) {
        s.tiles_reported_ = true;
        char buf[96];
        std::snprintf(buf, sizeof buf, "[%g, %g]", static_cast<double>(s.tiles.x), static_cast<double>(s.tiles.y));
        w_.log.error("Sprite on '" + s.object().path() + "': tiles " + buf + ": expected finite counts of at most " +
                     std::to_string(Sprite::max_tiles) + " tiles in all; drawn once");
    }
    if (nx) *nx = x;
    if (ny) *ny = y;
}

const SpriteDef* SpriteSystem::quad_of(const Sprite& s, WorldQuad& q) {
    const SpriteDef* def = s.current();
    if (def) quad_of(s, *def, q);
    return def;
}

void SpriteSystem::quad_of(const Sprite& s, const SpriteDef& def, WorldQuad& q) {
    const Object& o = s.object();
    Vec2 scale = o.lossy_scale();
    q.texture = def.texture;
    q.src = {def.x, def.y, def.w, def.h};
    q.position = o.position().xy();
    // A density of zero or less would divide badly, so it counts as 1. A 32 pixel wide picture at
    // 16 pixels per unit and scale 2 is 32 / 16 * 2 = 4 units wide.
    float ppu = def.pixels_per_unit > 0 ? def.pixels_per_unit : 1.0f;
    q.size = {static_cast<float>(def.w) / ppu * scale.x, static_cast<float>(def.h) / ppu * scale.y};
    q.pivot = def.pivot;
    q.rotation = o.rotation();
    q.tint = s.color;
    q.flip_x = s.flip_x;
    q.flip_y = s.flip_y;
    // The layer's index is looked up by name only when the name has changed; a negative index
    // means it has not been looked up yet.
    if (s.layer_ < 0 || s.layer_name_ != s.sorting_layer) {
        s.layer_name_ = s.sorting_layer;
        s.layer_ = sorting_layer_index(s.sorting_layer);
    }
    q.layer = s.layer_;
    q.order = s.order;
}

void SpriteSystem::submit(Sprite& s) {
    WorldQuad q;
    const SpriteDef* def = quad_of(s, q);
    if (!def) return;
    if (physics_) {
        const PhysicsSystem::Place at = physics_->drawn_place(s.object());
        q.position = at.position;
        q.rotation = at.rotation;
    }
    add(s, q, *def);
}

// The sprite may belong to another world, so its name is resolved in this system's texture store,
// not through current(), which uses the sprite's own. A custom picture is skipped, since its
// texture id goes with the sprite's own world.
void SpriteSystem::submit_from(Sprite& s, Color tint) {
    if (s.has_custom_ || s.sprite.empty()) return;
    const SpriteDef* def = textures(w_.world).sprite(s.sprite);
    if (!def) return;
    WorldQuad q;
    quad_of(s, *def, q);
    q.tint = {s.color.r * tint.r, s.color.g * tint.g, s.color.b * tint.b, s.color.a * tint.a};
    // Where its own world's physics draws it, between its last two steps.
    if (const auto* theirs = impl_of(s.world()).find_system<PhysicsSystem>()) {
        const PhysicsSystem::Place at = theirs->drawn_place(s.object());
        q.position = at.position;
        q.rotation = at.rotation;
    }
    add(s, q, *def);
}

void SpriteSystem::add(Sprite& s, WorldQuad q, const SpriteDef& def) {
    int nx = 1, ny = 1;
    check_tiles(s, &nx, &ny);
    if (nx == 1 && ny == 1) {
        list_.add(q);
        return;
    }
    // A tiled sprite: the grid as a whole sits on the pivot; each tile is placed from
    // its bottom-left corner.
    Vec2 whole{q.size.x * static_cast<float>(nx), q.size.y * static_cast<float>(ny)};
    Vec2 origin = q.position;
    float c = std::cos(q.rotation), sn = std::sin(q.rotation);
    // From here q.position means a tile's bottom-left corner, so the picture's pivot must not be
    // applied again to each tile; it enters through the offsets below.
    q.pivot = {0, 0};
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Offsets are taken in the unrotated grid and then turned about the origin, so the
            // grid rotates as one piece. Three tiles 2 units wide with pivot x 0.5 span 6, putting
            // their left edges at -3, -1 and 1.
            float lx = static_cast<float>(i) * q.size.x - def.pivot.x * whole.x;
            float ly = static_cast<float>(j) * q.size.y - def.pivot.y * whole.y;
            q.position = {origin.x + lx * c - ly * sn, origin.y + lx * sn + ly * c};
            list_.add(q);
        }
}

// --- Sprite ---

void Sprite::set_sprite(const SpriteDef& def, bool owns_texture) {
    // Setting a picture that uses the texture already owned keeps that texture alive; any other
    // owned one is released before it is replaced.
    if (owned_ != def.texture) release_owned();
    custom_ = def;
    has_custom_ = true;
    if (owns_texture) owned_ = def.texture;
}

void Sprite::set_sprite(std::string_view name) {
    release_owned();
    sprite.assign(name);  // in the room it has
    has_custom_ = false;
}

// Zero means nothing is owned, so calling this twice releases only once.
void Sprite::release_owned() {
    if (!owned_) return;
    textures(world()).release(owned_);
    owned_ = 0;
}

// A custom picture wins over the name. A named one is looked up again only when the name or the
// store's sprite version changes, and a failed lookup is remembered as null in the same way. The
// name is reported as reached at each new lookup, found or not.
const SpriteDef* Sprite::current() const {
    if (has_custom_) return &custom_;
    if (sprite.empty()) return nullptr;
    Textures& tex = textures(world());
    if (looked_up_ != sprite || def_version_ != tex.sprites_version()) {
        looked_up_ = sprite;
        def_version_ = tex.sprites_version();
        def_ = tex.sprite(sprite);
        impl_of(world()).reach(ReachKind::sprite, sprite);
    }
    return def_;
}

void Sprite::on_enable() {
    SpriteSystem& sprites = impl_of(world()).system<SpriteSystem>();
    sprites.add(this);
    sprites.check_tiles(*this);  // told whether or not anything draws
}
void Sprite::on_disable() {
    // There may be no sprite system to find, and then there is no list to leave.
    if (auto* s = impl_of(world()).find_system<SpriteSystem>()) s->remove(this);
}

void Sprite::describe(Describe<Sprite>& d) {
    d.about("Draws a picture of the art at its object's place, turned and scaled with it")
        .field("sprite", &Sprite::sprite)
        .names(NameKind::sprite)
        .help("the picture, by its name in data/art (\"knight/idle_0\"); \"\" draws nothing")
        .field("color", &Sprite::color)
        .help("multiplies the picture's colours; its alpha fades it")
        .field("flipX", &Sprite::flip_x)
        .help("mirrors the picture left to right")
        .field("flipY", &Sprite::flip_y)
        .help("mirrors the picture top to bottom")
        .field("sortingLayer", &Sprite::sorting_layer)
        .names(NameKind::sorting_layer)
        .help("the band it is drawn in, back to front: Background, Default, Characters, Foreground, Effects")
        .field("order", &Sprite::order)
        .help("its place within the band: a higher order is drawn over a lower")
        .field("tiles", &Sprite::tiles)
        .help("repeats the picture this many times across and up, as one grid on the pivot (a floor, a wall)", "tiles");
}

// --- Camera ---

void Camera::on_enable() { impl_of(world()).system<SpriteSystem>().add(this); }
void Camera::on_disable() {
    if (auto* s = impl_of(world()).find_system<SpriteSystem>()) s->remove(this);
}

void Camera::describe(Describe<Camera>& d) {
    d.about("The view of the world: the earliest made camera is the one drawn")
        .field("size", &Camera::size)
        .help("half the height of the world it shows; the width follows at 16:9", "units")
        .field("background", &Camera::background)
        .help("the colour behind everything the world draws");
}

// An empty reference when the world has no sprite system or no enabled camera.
Ref<Object> main_camera(World& w) {
    auto* s = impl_of(w).find_system<SpriteSystem>();
    Camera* c = s ? s->main_camera() : nullptr;
    return c ? Ref<Object>(&c->object()) : Ref<Object>();
}

void register_render_types() {
    Registry::types().add<Sprite>();
    Registry::types().add<Camera>();
}

}  // namespace ek

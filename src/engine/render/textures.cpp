#include <algorithm>
#include <stdexcept>

#include "engine/core/world_impl.h"
#include "engine/render/art.h"
#include "platform/graphics.h"

namespace ek {

namespace {
struct TextureSystem : Subsystem {
    explicit TextureSystem(WorldImpl&) {}
    int order() const override { return 1; }
    Textures textures;
    bool art_loaded = false;
};
}  // namespace

// The world's art comes in with the first use of its textures.
Textures& textures(World& w) {
    WorldImpl& wi = impl_of(w);
    TextureSystem& s = wi.system<TextureSystem>();
    if (!s.art_loaded) {
        // Set before loading, so a call to textures() made during the load returns at once instead
        // of loading again. A world without a data_dir counts as loaded as well.
        s.art_loaded = true;
        if (!wi.data_dir.empty()) load_art(w, wi.data_dir);
    }
    return s.textures;
}

namespace {
void check_size(int width, int height) {
    if (width <= 0 || height <= 0 || width > Textures::max_side || height > Textures::max_side)
        throw std::invalid_argument("texture size out of range: " + std::to_string(width) + " x " + std::to_string(height));
}
// All zero is transparent black.
std::vector<std::uint8_t> clear_pixels(int width, int height) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}
}  // namespace

TextureId Textures::create(int width, int height, bool mipmaps, std::string name) {
    check_size(width, height);
    Texture t{width, height, mipmaps, std::move(name), clear_pixels(width, height), 1, true, nullptr};
    return add(std::move(t));
}

// Only the size is checked here; the pixels are allocated and painted on first access.
TextureId Textures::create_painted(int width, int height, std::string name, Painter paint) {
    check_size(width, height);
    Texture t{width, height, false, std::move(name), {}, 1, true, std::move(paint)};
    return add(std::move(t));
}

TextureId Textures::add(Texture t) {
    if (!free_.empty()) {
        TextureId id = free_.back();
        free_.pop_back();
        // A texture released at version 3 goes to 4 and its successor gets 5. Starting again at 1
        // could match the number the renderer holds and show the old picture.
        t.version = textures_[id - 1].version + 1;  // what the renderer holds for the id is stale
        textures_[id - 1] = std::move(t);
        return id;
    }
    textures_.push_back(std::move(t));
    return static_cast<TextureId>(textures_.size());
}

// Gives the texture with its pixels in place; the id must be valid. The painter is taken out of
// the texture before it runs, so it runs once and may reach this same texture without starting
// itself again. The result is indexed afresh because the vector may have grown meanwhile.
Textures::Texture& Textures::made(TextureId id) const {
    Texture& t = textures_[id - 1];
    if (t.paint) {
        Painter paint = std::move(t.paint);
        t.paint = nullptr;
        t.rgba = clear_pixels(t.w, t.h);
        paint(t.rgba.data());  // may make textures of its own: `t` may have moved
    }
    return textures_[id - 1];
}

void Textures::release(TextureId id) {
    if (!valid(id)) return;
    Texture& t = textures_[id - 1];
    t.live = false;
    t.rgba = {};
    t.paint = nullptr;
    ++t.version;
    free_.push_back(id);
    ++releases_;
}

// An invalid id measures 1 x 1, like the white texture the renderer draws for it.
int Textures::width(TextureId id) const { return valid(id) ? textures_[id - 1].w : 1; }
int Textures::height(TextureId id) const { return valid(id) ? textures_[id - 1].h : 1; }
bool Textures::mipmaps(TextureId id) const { return valid(id) && textures_[id - 1].mipmaps; }
const std::string& Textures::name(TextureId id) const {
    static const std::string none;
    return valid(id) ? textures_[id - 1].name : none;
}
// Points into the texture's own buffer, so it goes stale with replace() or release(). Writes
// through it need apply() to reach the screen.
std::uint8_t* Textures::pixels(TextureId id) { return valid(id) ? made(id).rgba.data() : nullptr; }
const std::uint8_t* Textures::pixels(TextureId id) const { return valid(id) ? made(id).rgba.data() : nullptr; }

// Leaves the version alone, so many pixels can be set for a single upload after apply(). Positions
// outside the texture are ignored.
void Textures::set_pixel(TextureId id, int x, int y, Color c) {
    if (!valid(id)) return;
    Texture& t = made(id);
    if (x < 0 || y < 0 || x >= t.w || y >= t.h) return;
    // Rows are packed, 4 bytes a pixel: (2, 1) in a texture 4 wide starts at byte 24.
    std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w) + static_cast<std::size_t>(x)) * 4];
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
    p[3] = to_byte(c.a);
}

// Anything outside the texture reads as transparent black.
Color Textures::get_pixel(TextureId id, int x, int y) const {
    if (!valid(id)) return {0, 0, 0, 0};
    const Texture& t = made(id);
    if (x < 0 || y < 0 || x >= t.w || y >= t.h) return {0, 0, 0, 0};
    const std::uint8_t* p =
        &t.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w) + static_cast<std::size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Textures::apply(TextureId id) {
    if (valid(id)) ++textures_[id - 1].version;
}
// A released position keeps its name, hence the test for live. With equal names the lowest id is
// found.
TextureId Textures::find(std::string_view name) const {
    for (std::size_t i = 0; i < textures_.size(); ++i)
        if (textures_[i].live && textures_[i].name == name) return static_cast<TextureId>(i + 1);
    return 0;
}

std::vector<TextureId> Textures::named_with(std::string_view prefix) const {
    std::vector<TextureId> out;
    for (std::size_t i = 0; i < textures_.size(); ++i)
        if (textures_[i].live && textures_[i].name.starts_with(prefix)) out.push_back(static_cast<TextureId>(i + 1));
    return out;
}

void Textures::replace(TextureId id, int width, int height, std::vector<std::uint8_t> rgba) {
    if (!valid(id)) return;
    // Both checks throw before anything is changed, so a refused call leaves the old picture
    // whole.
    check_size(width, height);
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("texture pixels do not match " + std::to_string(width) + " x " + std::to_string(height));
    Texture& t = textures_[id - 1];
    t.w = width;
    t.h = height;
    t.rgba = std::move(rgba);
    // A painter still waiting would otherwise paint over the new pixels at the next access.
    t.paint = nullptr;
    ++t.version;
}

std::uint64_t Textures::version(TextureId id) const { return valid(id) ? textures_[id - 1].version : 0; }

void Textures::add_sprite(std::string name, SpriteDef def) {
    // Inserting at the lower bound keeps the list sorted, which sprite() relies on; a known name
    // has its definition replaced.
    auto it = std::lower_bound(sprites_.begin(), sprites_.end(), name,
                               [](const auto& a, const std::string& n) { return a.first < n; });
    if (it != sprites_.end() && it->first == name) it->second = def;
    else sprites_.insert(it, {std::move(name), def});
    ++sprites_version_;
}

void Textures::remove_sprites(std::string_view prefix) {
    std::erase_if(sprites_, [&](const auto& s) { return s.first.starts_with(prefix); });
    ++sprites_version_;
}

// The pointer holds only until sprites are next added or removed; compare sprites_version() before
// using a kept one.
const SpriteDef* Textures::sprite(std::string_view name) const {
    auto it = std::lower_bound(sprites_.begin(), sprites_.end(), name,
                               [](const auto& a, std::string_view n) { return a.first < n; });
    return it != sprites_.end() && it->first == name ? &it->second : nullptr;
}

std::vector<std::string> Textures::sprite_names() const {
    std::vector<std::string> out;
    for (const auto& s : sprites_) out.push_back(s.first);
    return out;
}

}  // namespace ek

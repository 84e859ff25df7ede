/*
 * Turns the frame's draw list into pixels, in a window or on a memory surface. Each drawn frame
 * maps the canvas to the output, sorts and places the world quads under the main camera, then
 * draws the screen quads over them and black bars round the canvas. On a larger output most of
 * this may go into a small picture that is scaled up, with text and finer art drawn after it at
 * the screen's pixels. Texture copies and the visible box of each source are cached by version, so
 * a changed texture is uploaded and scanned again. For a window, draw() skips a frame equal to the
 * one last shown; a surface is drawn only when its pixels are read.
 */
#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "engine/physics/physics_system.h"
#include "engine/render/draw_list.h"
#include "engine/render/screenshot.h"
#include "engine/render/sdl_video.h"
#include "engine/render/sprites.h"
#include "platform/world.h"

namespace ek {

namespace {

void set_color(SDL_Renderer* r, Color c) { SDL_SetRenderDrawColor(r, to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)); }

// The colour and alpha stay set on the SDL texture, and quads share textures, so each draw has to
// set its own first.
void tint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, to_byte(c.r), to_byte(c.g), to_byte(c.b));
    SDL_SetTextureAlphaMod(t, to_byte(c.a));
}

// Returns null on failure, which callers check. The texture starts with undefined pixels: they
// must be uploaded before it is drawn.
SDL_Texture* make_texture(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

// Edges rounded one by one, so quads that touch in the world touch on screen.
SDL_Rect snap(float x, float y, float w, float h) {
    // A quad at x 0.4, 1.2 wide, gets edges 0 and 2; its neighbour starting at 1.6 also begins at
    // 2. Rounding the width instead would give 1 and leave a gap.
    int x0 = static_cast<int>(std::lround(x)), y0 = static_cast<int>(std::lround(y));
    int x1 = static_cast<int>(std::lround(x + w)), y1 = static_cast<int>(std::lround(y + h));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Renderer::Renderer(WorldImpl& w) : w_(w), list_(w.system<DrawList>()) {
    list_.add_reader();  // for the world's life: the two go together
}

Renderer::~Renderer() { close(); }

namespace {
// A window uncovered, shown again or resized has lost its picture: the next frame draws it.
int on_window_event(void* renderer, SDL_Event* e) {
    // Called by SDL as an event arrives, not from the frame loop, so it only leaves a mark for the
    // next draw.
    if (e->type == SDL_WINDOWEVENT) {
        const auto w = e->window.event;
        if (w == SDL_WINDOWEVENT_EXPOSED || w == SDL_WINDOWEVENT_SHOWN || w == SDL_WINDOWEVENT_RESTORED ||
            w == SDL_WINDOWEVENT_SIZE_CHANGED)
            static_cast<Renderer*>(renderer)->picture_lost();
    }
    // SDL ignores what an event watch returns.
    return 1;
}
}  // namespace

// Safe to repeat, since each handle is cleared once freed: open() and the destructor both call it.
// The order matters: the event watch goes first because it holds this object, the overlay is told
// while the SDL renderer still lives, textures go before the renderer that owns them, and the
// surface and window after the renderer that draws into them.
void Renderer::close() {
    if (window_) SDL_DelEventWatch(on_window_event, this);
    if (RenderOverlay* o = std::exchange(overlay_, nullptr)) o->renderer_closing();
    for (Cached& c : cache_)
        if (c.texture) SDL_DestroyTexture(c.texture);
    cache_.clear();
    if (white_) SDL_DestroyTexture(white_);
    white_ = nullptr;
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = nullptr;
    shapes_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

// Starts by closing whatever was open, so it can be called again with other options. On failure it
// returns false with the reason in error, and nothing is left half open.
bool Renderer::open(const RendererOptions& o, std::string& error) {
    close();
    bool headless = o.target == RendererOptions::Target::surface;
    if (!ensure_sdl_video(headless)) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    if (o.width <= 0 || o.height <= 0) {
        error = "renderer size must be positive";
        return false;
    }
    if (headless) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, o.width, o.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    } else {
        // A high-density screen draws at its own pixels (sharper text and art on a phone);
        // the mouse, placed in window units, is scaled to them (Viewport).
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_) {
            if (o.min_width > 0 && o.min_height > 0) SDL_SetWindowMinimumSize(window_, o.min_width, o.min_height);
            Uint32 flags = SDL_RENDERER_ACCELERATED;
            if (o.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
            renderer_ = SDL_CreateRenderer(window_, -1, flags);
            // With no accelerated driver the window still opens, drawn by the processor.
            if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            // Added whenever there is a window, even if its renderer failed: close() removes it by
            // the same test.
            SDL_AddEventWatch(on_window_event, this);
        }
    }
    use_picture_ = o.picture;
    if (renderer_) {
        SDL_RendererInfo info{};
        // What the driver granted, which may differ from what the options asked for.
        if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        // One white pixel, stretched and tinted, draws plain coloured rectangles and stands in for
        // a texture that is not valid.
        white_ = make_texture(renderer_, 1, 1);
        const Uint8 px[4] = {255, 255, 255, 255};
        if (white_) SDL_UpdateTexture(white_, nullptr, px, 4);
    }
    if (!renderer_ || !white_) {
        // The message is read before close(), whose own SDL calls could replace it.
        error = std::string(headless ? "software renderer: " : "window: ") + SDL_GetError();
        close();
        return false;
    }
    return true;
}

// Gives 0 by 0 when there is no renderer. The size is in pixels, which can be more than the
// window's own units.
void Renderer::output_size(int& w, int& h) const {
    w = h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
}

// Returns the SDL copy of a texture, bringing it up to date first. The cache is indexed by id: the
// same version returns at once, a new version of the same size is only uploaded again, and a new
// size makes a new SDL texture.
SDL_Texture* Renderer::texture_for(TextureId id) {
    Textures& tex = textures(w_.world);
    if (!tex.valid(id)) return white_;
    if (cache_.size() <= id) cache_.resize(id + 1);
    Cached& c = cache_[id];
    std::uint64_t version = tex.version(id);
    if (c.texture && c.version == version) return c.texture;
    int tw = tex.width(id), th = tex.height(id);
    if (!c.texture || c.w != tw || c.h != th) {
        if (c.texture) SDL_DestroyTexture(c.texture);
        // SDL2 has no mipmaps; the flag stays on the texture for a renderer that has them.
        c.texture = make_texture(renderer_, tw, th);
        c.w = tw;
        c.h = th;
        if (!c.texture) {
            w_.log.error("texture '" + tex.name(id) + "': " + SDL_GetError());
            c.version = version;  // once per change, not every frame
            return white_;
        }
    }
    // Rows are packed with four bytes a pixel and no padding, hence the pitch.
    SDL_UpdateTexture(c.texture, nullptr, tex.pixels(id), tw * 4);
    c.version = version;
    return c.texture;
}

// Fits the 16:9 canvas inside the output and centres it. An output of 1280 x 800 gives a scale of
// min(0.667, 0.741) = 0.667, so the canvas takes 1280 x 720 and offset_y is 40. If the window
// measures 640 units across those 1280 pixels, mouse_x is 2; a surface has no window and keeps 1.
void Renderer::update_viewport() {
    int ow = 0, oh = 0;
    output_size(ow, oh);
    Viewport& vp = list_.viewport;
    vp.window_w = ow;
    vp.window_h = oh;
    int lw = 0, lh = 0;
    if (window_) SDL_GetWindowSize(window_, &lw, &lh);
    vp.mouse_x = lw > 0 ? static_cast<float>(ow) / static_cast<float>(lw) : 1.0f;
    vp.mouse_y = lh > 0 ? static_cast<float>(oh) / static_cast<float>(lh) : 1.0f;
    vp.scale = std::min(static_cast<float>(ow) / DrawList::canvas_width, static_cast<float>(oh) / DrawList::canvas_height);
    vp.offset_x = (static_cast<float>(ow) - DrawList::canvas_width * vp.scale) * 0.5f;
    vp.offset_y = (static_cast<float>(oh) - DrawList::canvas_height * vp.scale) * 0.5f;
}

// The copies of textures released since the last picture go with them (a scene's texts,
// a star field): what the renderer holds stays what the world holds.
void Renderer::drop_released(const Textures& tex) {
    // The release count is compared first, so a frame in which nothing was released costs no walk
    // through the cache.
    if (tex.releases() == seen_releases_) return;
    seen_releases_ = tex.releases();
    for (std::size_t id = 1; id < cache_.size(); ++id) {
        Cached& c = cache_[id];
        if (c.texture && !tex.valid(static_cast<TextureId>(id))) {
            SDL_DestroyTexture(c.texture);
            // The slot stays, since ids are indexes into the cache, but it is reset so that
            // nothing of the old texture remains in it.
            c = {};
        }
    }
    std::erase_if(shapes_, [&tex](const auto& s) { return !tex.valid(s.first.texture); });
}

// The multiplication spreads each coordinate over the high bits, and the last shift folds those
// back into the low ones, which pick the bucket.
std::size_t Renderer::ShapeHash::operator()(const ShapeKey& k) const {
    std::uint64_t h = k.texture;
    for (int v : {k.x, k.y, k.w, k.h}) h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(v);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Scans the source's alpha for two facts: whether each of its pixels is solid, so blending can be
// skipped, and the smallest box holding the pixels that are not clear. A 16 x 16 source at the
// texture's corner, with solid pixels just in columns 4 to 11 and rows 8 to 15, gives the box {4,
// 8, 8, 8} and is not opaque. The scan is slow, so its result is kept until the texture's version
// changes.
Renderer::Shape Renderer::shape_of(TextureId id, const PixelRect& src) {
    Textures& tex = textures(w_.world);
    if (!tex.valid(id)) return {{0, 0, 1, 1}, true};  // the white pixel
    const int tw = tex.width(id), th = tex.height(id);
    const PixelRect r = src.w > 0 && src.h > 0 ? src : PixelRect{0, 0, tw, th};
    const std::uint64_t version = tex.version(id);
    // Text, a texture made and dropped at run time: the old keys would pile up.
    if (shapes_.size() > 4096) shapes_.clear();
    // One lookup serves both cases: a new entry is made here and filled in at the end, as is an
    // old one whose version is out of date.
    auto [it, made] = shapes_.try_emplace(ShapeKey{id, r.x, r.y, r.w, r.h});
    if (!made && it->second.version == version) return it->second.shape;
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, tw), y1 = std::min(r.y + r.h, th);
    // Outside the texture is clear.
    bool opaque = x0 == r.x && y0 == r.y && x1 == r.x + r.w && y1 == r.y + r.h;
    // The box starts inside out, so the first visible pixel sets all its edges. For a source
    // within the texture that has no visible pixel it stays empty, and callers skip the quad.
    int sx0 = x1, sy0 = y1, sx1 = x0, sy1 = y0;
    const std::uint8_t* px = tex.pixels(id);
    for (int y = y0; y < y1; ++y) {
        // Points at the alpha byte, the fourth of each RGBA pixel, of the row's first pixel.
        const std::uint8_t* a = px + (static_cast<std::size_t>(y) * static_cast<std::size_t>(tw) + static_cast<std::size_t>(x0)) * 4 + 3;
        for (int x = x0; x < x1; ++x, a += 4) {
            if (*a != 255) opaque = false;
            if (*a == 0) continue;
            sx0 = std::min(sx0, x), sx1 = std::max(sx1, x + 1);
            sy0 = std::min(sy0, y), sy1 = std::max(sy1, y + 1);
        }
    }
    Shape shape;
    shape.opaque = opaque;
    if (sx1 > sx0) shape.seen = {sx0, sy0, sx1 - sx0, sy1 - sy0};
    it->second = {version, shape};
    return shape;
}

// Keeps the picture while its size is unchanged. A failure turns use_picture_ off, so it is tried
// and logged once rather than each frame, until open() sets the option again.
bool Renderer::make_picture(int w, int h) {
    if (picture_ && picture_w_ == w && picture_h_ == h) return true;
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = SDL_RenderTargetSupported(renderer_)
                   ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h)
                   : nullptr;
    if (!picture_) {
        // Drawn straight at the screen's pixels instead: slower, never wrong.
        w_.log.info(std::string("renderer: no picture to draw into (") + SDL_GetError() + "): drawing at the screen's pixels");
        use_picture_ = false;
        return false;
    }
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    picture_w_ = w;
    picture_h_ = h;
    return true;
}

void Renderer::count(std::uint64_t pixels, bool opaque) { (opaque ? stats_.opaque : stats_.blended) += pixels; }

namespace {
// Counts just the pixels that fall inside the drawn area; a quad wholly outside counts 0.
std::uint64_t area_in(const SDL_Rect& r, const SDL_Rect& within) {
    SDL_Rect cut;
    return SDL_IntersectRect(&r, &within, &cut) ? static_cast<std::uint64_t>(cut.w) * static_cast<std::uint64_t>(cut.h) : 0;
}

// The part of a quad's place that a part of its source lands on, mirrored as the quad is.
SDL_Rect part_of(float left, float top, float w, float h, const PixelRect& src, const PixelRect& part, bool fx, bool fy) {
    // The part is taken as fractions of the source, then laid on the quad. With a source at x 32,
    // 16 wide, and a part at 34, 4 wide, the fractions are 0.125 and 0.375: on a quad at left 100,
    // 64 wide, it lands on 108 to 124. Mirrored, they become 0.625 and 0.875, so 140 to 156. The
    // source must not be empty, as its size is a divisor.
    float a0 = static_cast<float>(part.x - src.x) / static_cast<float>(src.w);
    float a1 = static_cast<float>(part.x + part.w - src.x) / static_cast<float>(src.w);
    float b0 = static_cast<float>(part.y - src.y) / static_cast<float>(src.h);
    float b1 = static_cast<float>(part.y + part.h - src.y) / static_cast<float>(src.h);
    if (fx) std::tie(a0, a1) = std::pair(1 - a1, 1 - a0);
    if (fy) std::tie(b0, b1) = std::pair(1 - b1, 1 - b0);
    return snap(left + a0 * w, top + b0 * h, (a1 - a0) * w, (b1 - b0) * h);
}

bool covers(const SDL_Rect& r, const SDL_Rect& area) {
    return r.x <= area.x && r.y <= area.y && r.x + r.w >= area.x + area.w && r.y + r.h >= area.y + area.h;
}

bool shows(const ScreenQuad& q) { return q.w > 0 && q.h > 0 && q.tint.a > 0; }

// Judged in canvas units after rounding, so a quad 1919.6 wide from 0 still counts as covering the
// canvas.
bool over_canvas(const ScreenQuad& q) {
    return covers(snap(q.x, q.y, q.w, q.h), {0, 0, static_cast<int>(DrawList::canvas_width), static_cast<int>(DrawList::canvas_height)});
}
}  // namespace

// A source rectangle means nothing on the one-pixel white texture, so that is drawn whole too.
bool Renderer::whole(const PixelRect& src, SDL_Texture* t) const { return src.w <= 0 || src.h <= 0 || t == white_; }

// The shape must describe the texture really drawn: where texture_for() fell back to the white
// pixel, id 0 is asked for instead of the quad's own.
Renderer::Shape Renderer::shape_for(TextureId id, SDL_Texture* t, const PixelRect& src) {
    return shape_of(t == white_ ? 0 : id, whole(src, t) ? PixelRect{} : src);
}

// The blend mode stays on the texture like the tint, so it is set before each copy. The area only
// limits what the statistics count; it clips nothing.
void Renderer::copy(SDL_Texture* t, const SDL_Rect* src, const SDL_Rect& dst, bool opaque, const SDL_Rect& area) {
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(renderer_, t, src, &dst);
    ++stats_.copies;
    count(area_in(dst, area), opaque);
}

Camera* Renderer::main_camera() const {
    auto* sprites = w_.find_system<SpriteSystem>();
    return sprites ? sprites->main_camera() : nullptr;
}

// Sorts the world quads in place and works out where each visible one lands on the target. The
// entries in placed_ point into list_.world, so they hold only until that list changes. Comparing
// seq last keeps submission order among equals, which std::sort alone does not promise.
void Renderer::place_world(const Camera& cam, const Frame& f) {
    std::vector<WorldQuad>& quads = list_.world;
    std::sort(quads.begin(), quads.end(), [](const WorldQuad& a, const WorldQuad& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.seq < b.seq;
    });
    // The height gives the pixels per world unit, k. In the 640 x 360 picture the scale is 1/3 and
    // vh is 360, so a camera size of 5.625 gives 360 / 11.25 = 32. The lower bound on the size
    // prevents a division by zero.
    const float vw = DrawList::canvas_width * f.scale, vh = DrawList::canvas_height * f.scale;
    // World y up, screen y down; camera size is half the visible height.
    const float k = vh / (2.0f * std::max(cam.size, 1e-4f));
    // A camera that rides on a body is drawn from between its steps, as the body is.
    const auto* physics = w_.find_system<PhysicsSystem>();
    const Vec2 c = physics ? physics->drawn_place(cam.object()).position : cam.object().position().xy();
    const float cx = f.x + vw * 0.5f, cy = f.y + vh * 0.5f;
    placed_.clear();
    for (const WorldQuad& q : quads) {
        if (q.tint.a <= 0) continue;
        SDL_Texture* t = texture_for(q.texture);
        const Shape shape = shape_for(q.texture, t, q.src);
        if (shape.seen.w == 0) continue;  // nothing of it shows
        // A negative size mirrors about the pivot, as a flip does.
        const bool fx = q.flip_x != (q.size.x < 0), fy = q.flip_y != (q.size.y < 0);
        const float w = std::fabs(q.size.x) * k, h = std::fabs(q.size.y) * k;
        // The pivot is mirrored with the quad, so the pivot's point stays on the quad's position:
        // a pivot of 0.25 becomes 0.75 from the left when flipped.
        const float px = fx ? 1.0f - q.pivot.x : q.pivot.x;
        const float py = fy ? q.pivot.y : 1.0f - q.pivot.y;  // from the top, on screen
        const float sx = cx + (q.position.x - c.x) * k, sy = cy - (q.position.y - c.y) * k;
        placed_.push_back({&q, t, shape, sx - px * w, sy - py * h, w, h, fx, fy});
    }
}

// Draws one quad that place_world() has placed. Unrotated quads are snapped to whole pixels and
// cut to their visible box; rotated ones keep fractional edges and their full source.
void Renderer::draw_placed(const Placed& p, const SDL_Rect& area) {
    const WorldQuad& q = *p.quad;
    tint(p.texture, q.tint);
    // A solid source still needs blending when its tint is partly clear.
    const bool opaque = p.shape.opaque && q.tint.a >= 1;
    const bool all = whole(q.src, p.texture);
    const auto flip = static_cast<SDL_RendererFlip>((p.fx ? SDL_FLIP_HORIZONTAL : 0) | (p.fy ? SDL_FLIP_VERTICAL : 0));
    if (q.rotation == 0.0f) {
        // Only the part of the source that is not clear is drawn.
        const SDL_Rect src{p.shape.seen.x, p.shape.seen.y, p.shape.seen.w, p.shape.seen.h};
        // A whole texture is sent to the whole place. A source cut to its visible box needs its
        // place cut by the same fractions, or the art would be stretched.
        const SDL_Rect dst =
            all ? snap(p.left, p.top, p.w, p.h) : part_of(p.left, p.top, p.w, p.h, q.src, p.shape.seen, p.fx, p.fy);
        if (flip == SDL_FLIP_NONE) {
            copy(p.texture, all ? nullptr : &src, dst, opaque, area);
            return;
        }
        SDL_SetTextureBlendMode(p.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderCopyEx(renderer_, p.texture, all ? nullptr : &src, &dst, 0.0, nullptr, flip);
        count(area_in(dst, area), opaque);
    } else {
        const SDL_Rect src{q.src.x, q.src.y, q.src.w, q.src.h};
        const SDL_FRect dst{p.left, p.top, p.w, p.h};
        const float px = p.fx ? 1.0f - q.pivot.x : q.pivot.x, py = p.fy ? q.pivot.y : 1.0f - q.pivot.y;
        // The centre of rotation is measured from the quad's top left corner, which is why the
        // full source is used here: a cut one would shift it.
        const SDL_FPoint centre{px * p.w, py * p.h};
        SDL_SetTextureBlendMode(p.texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        // SDL turns clockwise on a y-down screen; the world turns anticlockwise.
        SDL_RenderCopyExF(renderer_, p.texture, all ? nullptr : &src, &dst, -static_cast<double>(rad_to_deg(q.rotation)),
                          &centre, flip);
        count(static_cast<std::uint64_t>(p.w * p.h), opaque);
    }
    // Reached by the mirrored and rotated draws; the plain one has returned, counted by copy().
    ++stats_.copies;
}

// Without a camera nothing is drawn, and the target keeps the black it was cleared to.
void Renderer::draw_world(const Frame& f, const SDL_Rect& area) {
    const Camera* cam = main_camera();
    if (!cam) return;
    place_world(*cam, f);
    // What an opaque quad over the whole picture hides is not drawn, the camera's
    // background neither.
    std::size_t from = placed_.size();
    // Walks back from the front-most quad and stops just after the nearest one that hides
    // everything behind it. If that is index 6 of 10, the loop ends with from at 7, and the step
    // back below makes drawing start at 6. Reaching 0 means there is none, so the background is
    // filled in.
    while (from > 0) {
        const Placed& p = placed_[from - 1];
        if (p.quad->rotation == 0 && p.shape.opaque && p.quad->tint.a >= 1 && covers(snap(p.left, p.top, p.w, p.h), area))
            break;
        --from;
    }
    if (from > 0) {
        --from;
    } else {
        set_color(renderer_, cam->background);
        SDL_RenderFillRect(renderer_, &area);
        count(static_cast<std::uint64_t>(area.w) * static_cast<std::uint64_t>(area.h), true);
    }
    for (std::size_t i = from; i < placed_.size(); ++i) draw_placed(placed_[i], area);
}

// Draws one screen quad through the given frame, which maps canvas units to the picture or to the
// screen. Unlike world quads, these have no rotation or mirroring.
void Renderer::draw_screen(const ScreenQuad& q, const Frame& f, const SDL_Rect& area, bool at_screen) {
    SDL_Texture* t = texture_for(q.texture);
    const bool all = whole(q.src, t);
    const float left = f.x + q.x * f.scale, top = f.y + q.y * f.scale, w = q.w * f.scale, h = q.h * f.scale;
    tint(t, q.tint);
    if (q.screen_pixels && !all) {
        // Screen pixels go one to one onto the screen; into the picture (under a veil) they
        // are squeezed into their place.
        SDL_Rect dst = snap(left, top, w, h);
        // Only the position is kept from the rounded place; the size comes from the source, so
        // each text pixel meets exactly one screen pixel.
        if (at_screen) dst.w = q.src.w, dst.h = q.src.h;
        const SDL_Rect src{q.src.x, q.src.y, q.src.w, q.src.h};
        copy(t, &src, dst, false, area);
        return;
    }
    const Shape shape = shape_for(q.texture, t, q.src);
    if (shape.seen.w == 0) return;
    const bool opaque = shape.opaque && q.tint.a >= 1;
    if (all) {
        copy(t, nullptr, snap(left, top, w, h), opaque, area);
        return;
    }
    const SDL_Rect src{shape.seen.x, shape.seen.y, shape.seen.w, shape.seen.h};
    copy(t, &src, part_of(left, top, w, h, q.src, shape.seen, false, false), opaque, area);
}

// Finds the last screen quad that hides the whole canvas, or returns SIZE_MAX. Quads of screen
// pixels are passed over because they are drawn at their source's size, not their own. The shape
// is asked for last, as it may need a scan of the pixels.
std::size_t Renderer::canvas_cover() {
    const std::vector<ScreenQuad>& quads = list_.screen;
    for (std::size_t i = quads.size(); i-- > 0;) {
        const ScreenQuad& q = quads[i];
        if (shows(q) && !q.screen_pixels && q.tint.a >= 1 && over_canvas(q) &&
            shape_for(q.texture, texture_for(q.texture), q.src).opaque)
            return i;
    }
    return SIZE_MAX;
}

// Marks in on_screen_ the quads that must wait until the picture has been scaled up. Those up to
// and including the last veil all stay in the picture.
void Renderer::choose_screen_pass(std::size_t first, float picture_scale) {
    const std::vector<ScreenQuad>& quads = list_.screen;
    on_screen_.assign(quads.size(), 0);
    over_.clear();
    // A veil over the whole canvas (a fade) goes into the picture with all that is under
    // it, text too, rather than dim the whole screen at the screen's pixels.
    std::size_t from = quads.size();
    while (from > first && !(shows(quads[from - 1]) && !quads[from - 1].screen_pixels && over_canvas(quads[from - 1]))) --from;
    for (std::size_t i = from; i < quads.size(); ++i) {
        const ScreenQuad& q = quads[i];
        if (!shows(q)) continue;
        // More source pixels than the picture has room for would lose detail there. At a scale of
        // 1/3 a quad 300 wide gets 100 picture pixels: a source 200 wide is finer, one of 100 is
        // not, and the half pixel absorbs rounding.
        const bool finer = q.src.w > 0 && q.src.h > 0 && textures(w_.world).valid(q.texture) &&
                           (static_cast<float>(q.src.w) > q.w * picture_scale + 0.5f ||
                            static_cast<float>(q.src.h) > q.h * picture_scale + 0.5f);
        const Box b{q.x, q.y, q.x + q.w, q.y + q.h};
        bool later = q.screen_pixels || finer;
        // A quad overlapping one already put off must wait as well, or it would end up beneath it.
        // Its own box then joins the list, so the effect passes on to quads above it. Boxes that
        // merely touch do not count.
        for (std::size_t j = 0; !later && j < over_.size(); ++j)
            later = b.x0 < over_[j].x1 && over_[j].x0 < b.x1 && b.y0 < over_[j].y1 && over_[j].y0 < b.y1;
        if (!later) continue;
        on_screen_[i] = 1;
        over_.push_back(b);
    }
}

// Draws the present list from scratch but does not present it. Released textures are dropped and
// the viewport measured first, since all the placing below depends on them.
void Renderer::render() {
    if (!renderer_) return;
    ++renders_;
    stats_ = {};
    drop_released(textures(w_.world));
    update_viewport();
    const Viewport& vp = list_.viewport;
    const int ow = vp.window_w, oh = vp.window_h;
    const Frame screen{vp.scale, vp.offset_x, vp.offset_y};
    const SDL_Rect area = snap(vp.offset_x, vp.offset_y, DrawList::canvas_width * vp.scale, DrawList::canvas_height * vp.scale);
    // A screen no larger than the art's grid draws it all straight.
    const int pw = DrawList::picture_width, ph = DrawList::picture_height;
    // make_picture() is tested last, so no picture is made for an output that would not use it.
    const bool pictured = use_picture_ && area.w > pw && area.h > ph && make_picture(pw, ph);
    const SDL_Rect into = pictured ? SDL_Rect{0, 0, picture_w_, picture_h_} : area;
    const Frame out = pictured ? Frame{static_cast<float>(picture_w_) / DrawList::canvas_width, 0, 0} : screen;
    stats_.picture_w = into.w;
    stats_.picture_h = into.h;

    // What an opaque quad over the whole canvas hides is not drawn: the world and the
    // screen quads before it.
    const std::vector<ScreenQuad>& quads = list_.screen;
    const std::size_t cover = canvas_cover();
    const std::size_t first = cover == SIZE_MAX ? 0 : cover;
    // Without a picture no quad is put off, so the single pass below draws them all.
    if (pictured) choose_screen_pass(first, out.scale);
    else on_screen_.assign(quads.size(), 0);

    if (pictured) SDL_SetRenderTarget(renderer_, picture_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (cover == SIZE_MAX) draw_world(out, into);
    for (std::size_t i = first; i < quads.size(); ++i)
        if (!on_screen_[i] && shows(quads[i])) draw_screen(quads[i], out, into, !pictured);
    if (pictured) {
        // Drawn after the picture, at the screen's pixels: what has finer pixels than the
        // picture (text, the static), and what is drawn over any of those.
        // The copy and the bars cover the whole screen: no clear is needed under them.
        SDL_SetRenderTarget(renderer_, nullptr);
        // Goes down before the quads that were put off, as it replaces all that was in the canvas
        // area.
        copy(picture_, nullptr, area, true, area);
        for (std::size_t i = first; i < quads.size(); ++i)
            if (on_screen_[i]) draw_screen(quads[i], screen, area, true);
    }

    // The bars go last: they also hide whatever was drawn past the canvas.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Above, below, left and right of the canvas. At 1280 x 800 the canvas area is {0, 40, 1280,
    // 720}: the first two bars are 40 high and the side ones have no width, so they are skipped.
    SDL_Rect bars[4] = {{0, 0, ow, area.y},
                        {0, area.y + area.h, ow, oh - area.y - area.h},
                        {0, area.y, area.x, area.h},
                        {area.x + area.w, area.y, ow - area.x - area.w, area.h}};
    for (const SDL_Rect& b : bars)
        if (b.w > 0 && b.h > 0) SDL_RenderFillRect(renderer_, &b);
    if (overlay_) overlay_->paint(renderer_);
    // A surface is never presented: finish the frame on it now.
    if (surface_) SDL_RenderFlush(renderer_);
}

// Finds which textures the coming picture needs, so that a caller can make them one at a time with
// make_next_texture() instead of all in one frame. While gathering_ is set, draw() returns at
// once, so the redraw fills the list without showing anything. Returns how many are left to make,
// 0 without a window.
int Renderer::gather_first_picture() {
    to_make_.clear();
    if (!window_) return 0;
    gathering_ = true;
    w_.redraw();
    gathering_ = false;
    const Textures& tex = textures(w_.world);
    auto want = [&](TextureId id) {
        if (!tex.valid(id) || std::find(to_make_.begin(), to_make_.end(), id) != to_make_.end()) return;
        // A copy that is already up to date needs no work.
        if (id < cache_.size() && cache_[id].texture && cache_[id].version == tex.version(id)) return;
        to_make_.push_back(id);
    };
    for (const WorldQuad& q : list_.world) want(q.texture);
    for (const ScreenQuad& q : list_.screen) want(q.texture);
    // Made in the order they were met, so the back of the list is the last to be drawn.
    std::reverse(to_make_.begin(), to_make_.end());
    return textures_to_make();
}

// Makes one texture and returns true, or false once none is left. An id released since the
// gathering does no harm: texture_for() returns the white pixel for it.
bool Renderer::make_next_texture() {
    if (to_make_.empty()) return false;
    const TextureId id = to_make_.back();
    to_make_.pop_back();
    texture_for(id);
    return true;
}

// Compares what this frame would show with what was last recorded, and records it if it differs.
// Calling it therefore changes state: it must be followed by drawing the frame when it returns
// false. The quads are copied before render() sorts them, so both sides are in submission order.
bool Renderer::same_as_shown() {
    const Textures& tex = textures(w_.world);
    now_.world = list_.world;
    now_.screen = list_.screen;
    now_.versions.clear();
    // A texture can get new pixels under the same id, which the quads alone would not reveal.
    for (const WorldQuad& q : list_.world) now_.versions.push_back(tex.version(q.texture));
    for (const ScreenQuad& q : list_.screen) now_.versions.push_back(tex.version(q.texture));
    now_.window_w = list_.viewport.window_w;
    now_.window_h = list_.viewport.window_h;
    const Camera* cam = main_camera();
    now_.has_camera = cam != nullptr;
    if (cam) {
        const auto* physics = w_.find_system<PhysicsSystem>();
        now_.camera_at = physics ? physics->drawn_place(cam->object()).position : cam->object().position().xy();
        now_.camera_size = cam->size;
        now_.background = cam->background;
    }
    // The exchange comes first so that the stale mark is cleared whether or not the frames match.
    const bool same = !std::exchange(stale_, false) && now_ == shown_;
    if (!same) std::swap(now_, shown_);
    return same;
}

void Renderer::draw(float) {
    if (!renderer_ || gathering_) return;
    update_viewport();  // pointer positions map through it
    presented_ = false;
    // same_as_shown() is the last test because it records the frame as shown, which must not
    // happen for a frame that is held back.
    if (!window_ || !presenting_ || ((!overlay_ || !overlay_->painting()) && same_as_shown())) return;
    render();
    SDL_RenderPresent(renderer_);
    presented_ = true;
    ++shown_count_;
}

// Draws the list again and reads it back as packed RGBA rows. Returns false without a renderer or
// if SDL cannot read the pixels.
bool Renderer::read_pixels(std::vector<std::uint8_t>& rgba, int& w, int& h) {
    if (!renderer_) return false;
    // A surface draws only now; a shown window's back buffer is undefined: draw it again.
    render();
    output_size(w, h);
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) == 0;
}

bool Renderer::save_png(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    if (!read_pixels(px, w, h)) {
        error = std::string("reading the picture: ") + (renderer_ ? SDL_GetError() : "no renderer");
        return false;
    }
    // Qualified, since the member of the same name would otherwise hide the free function.
    return ek::save_png(path, px, w, h, error);
}

// A renderer that is already open is returned as it is, and the options are then ignored.
// Otherwise one is opened with them, and a failure is thrown with the message from open().
Renderer& attach_renderer(World& world, const RendererOptions& options) {
    WorldImpl& w = impl_of(world);
    if (Renderer* r = w.find_system<Renderer>(); r && r->ready()) return *r;
    Renderer& r = w.system<Renderer>();
    std::string error;
    if (!r.open(options, error)) throw std::runtime_error(error);
    return r;
}

}  // namespace ek

#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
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

void tint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, to_byte(c.r), to_byte(c.g), to_byte(c.b));
    SDL_SetTextureAlphaMod(t, to_byte(c.a));
}

SDL_Texture* make_texture(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

// Edges rounded one by one, so quads that touch in the world touch on screen.
SDL_Rect snap(float x, float y, float w, float h) {
    int x0 = static_cast<int>(std::lround(x)), y0 = static_cast<int>(std::lround(y));
    int x1 = static_cast<int>(std::lround(x + w)), y1 = static_cast<int>(std::lround(y + h));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Renderer::Renderer(WorldImpl& w) : w_(w), list_(w.system<DrawList>()) {
    list_.add_reader();  // for the world's life: the two go together
}

Renderer::~Renderer() { close(); }

void Renderer::close() {
    if (RenderOverlay* o = std::exchange(overlay_, nullptr)) o->renderer_closing();
    for (Cached& c : cache_)
        if (c.texture) SDL_DestroyTexture(c.texture);
    cache_.clear();
    if (white_) SDL_DestroyTexture(white_);
    white_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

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
            Uint32 flags = SDL_RENDERER_ACCELERATED;
            if (o.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
            renderer_ = SDL_CreateRenderer(window_, -1, flags);
            if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (renderer_) {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        white_ = make_texture(renderer_, 1, 1);
        const Uint8 px[4] = {255, 255, 255, 255};
        if (white_) SDL_UpdateTexture(white_, nullptr, px, 4);
    }
    if (!renderer_ || !white_) {
        error = std::string(headless ? "software renderer: " : "window: ") + SDL_GetError();
        close();
        return false;
    }
    return true;
}

void Renderer::output_size(int& w, int& h) const {
    w = h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
}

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
    SDL_UpdateTexture(c.texture, nullptr, tex.pixels(id), tw * 4);
    c.version = version;
    return c.texture;
}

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
    if (tex.releases() == seen_releases_) return;
    seen_releases_ = tex.releases();
    for (std::size_t id = 1; id < cache_.size(); ++id) {
        Cached& c = cache_[id];
        if (c.texture && !tex.valid(static_cast<TextureId>(id))) {
            SDL_DestroyTexture(c.texture);
            c = {};
        }
    }
}

void Renderer::render() {
    if (!renderer_) return;
    ++renders_;
    drop_released(textures(w_.world));
    update_viewport();
    const Viewport& vp = list_.viewport;
    const int ow = vp.window_w, oh = vp.window_h;
    float vw = DrawList::canvas_width * vp.scale, vh = DrawList::canvas_height * vp.scale;
    SDL_Rect area = snap(vp.offset_x, vp.offset_y, vw, vh);

    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);

    Camera* cam = nullptr;
    if (auto* sprites = w_.find_system<SpriteSystem>()) cam = sprites->main_camera();
    if (cam) {
        set_color(renderer_, cam->background);
        SDL_RenderFillRect(renderer_, &area);

        std::vector<WorldQuad>& quads = list_.world;
        std::sort(quads.begin(), quads.end(), [](const WorldQuad& a, const WorldQuad& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            if (a.order != b.order) return a.order < b.order;
            return a.seq < b.seq;
        });
        // World y up, screen y down; camera size is half the visible height.
        float k = vh / (2.0f * std::max(cam->size, 1e-4f));
        // A camera that rides on a body is drawn from between its steps, as the body is.
        const auto* physics = w_.find_system<PhysicsSystem>();
        Vec2 c = physics ? physics->drawn_place(cam->object()).position : cam->object().position().xy();
        float cx = vp.offset_x + vw * 0.5f, cy = vp.offset_y + vh * 0.5f;
        for (const WorldQuad& q : quads) {
            SDL_Texture* t = texture_for(q.texture);
            SDL_Rect src{q.src.x, q.src.y, q.src.w, q.src.h};
            bool whole = q.src.w <= 0 || q.src.h <= 0 || t == white_;
            // A negative size mirrors about the pivot, as a flip does.
            bool fx = q.flip_x != (q.size.x < 0), fy = q.flip_y != (q.size.y < 0);
            float w = std::fabs(q.size.x) * k, h = std::fabs(q.size.y) * k;
            float px = fx ? 1.0f - q.pivot.x : q.pivot.x;
            float py = fy ? q.pivot.y : 1.0f - q.pivot.y;  // from the top, on screen
            float sx = cx + (q.position.x - c.x) * k, sy = cy - (q.position.y - c.y) * k;
            float left = sx - px * w, top = sy - py * h;
            tint(t, q.tint);
            int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
            if (q.rotation == 0.0f) {
                SDL_Rect dst = snap(left, top, w, h);
                if (flip == 0) SDL_RenderCopy(renderer_, t, whole ? nullptr : &src, &dst);
                else SDL_RenderCopyEx(renderer_, t, whole ? nullptr : &src, &dst, 0.0, nullptr,
                                      static_cast<SDL_RendererFlip>(flip));
            } else {
                SDL_FRect dst{left, top, w, h};
                SDL_FPoint centre{px * w, py * h};
                // SDL turns clockwise on a y-down screen; the world turns anticlockwise.
                SDL_RenderCopyExF(renderer_, t, whole ? nullptr : &src, &dst, -static_cast<double>(rad_to_deg(q.rotation)),
                                  &centre, static_cast<SDL_RendererFlip>(flip));
            }
        }
    }

    for (const ScreenQuad& q : list_.screen) {
        if (q.w <= 0 || q.h <= 0) continue;
        SDL_Texture* t = texture_for(q.texture);
        SDL_Rect src{q.src.x, q.src.y, q.src.w, q.src.h};
        bool whole = q.src.w <= 0 || q.src.h <= 0 || t == white_;
        SDL_Rect dst = snap(vp.offset_x + q.x * vp.scale, vp.offset_y + q.y * vp.scale, q.w * vp.scale, q.h * vp.scale);
        if (q.screen_pixels && !whole) dst.w = q.src.w, dst.h = q.src.h;
        tint(t, q.tint);
        SDL_RenderCopy(renderer_, t, whole ? nullptr : &src, &dst);
    }

    // The bars go last: they also hide whatever was drawn past the canvas.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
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

void Renderer::draw(float) {
    if (!renderer_) return;
    if (!window_) {
        update_viewport();  // pointer positions map through it
        return;
    }
    render();
    SDL_RenderPresent(renderer_);
}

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
    return ek::save_png(path, px, w, h, error);
}

Renderer& attach_renderer(World& world, const RendererOptions& options) {
    WorldImpl& w = impl_of(world);
    if (Renderer* r = w.find_system<Renderer>(); r && r->ready()) return *r;
    Renderer& r = w.system<Renderer>();
    std::string error;
    if (!r.open(options, error)) throw std::runtime_error(error);
    return r;
}

}  // namespace ek

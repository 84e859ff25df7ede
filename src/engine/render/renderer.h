#pragma once
// Draws a frame's draw list with SDL2: the world through the main camera, then the UI
// canvas over it. The whole picture is the 1920 x 1080 canvas scaled uniformly to fit the
// target, with black bars on the sides that are left over, so the world and the UI line
// up the same way on every screen shape.
//
// The pixels are the cost on a phone: a canvas larger than the art's grid
// (DrawList::picture_width x picture_height) is drawn into a picture of that size, which
// is scaled to the screen once with nearest filtering. What has finer pixels than the
// picture (rendered text, the static's canvas), and whatever is drawn over those, is drawn
// after it at the screen's own pixels. Opaque art is copied without blending, the clear
// margins of a sprite are not drawn, and what an opaque full-canvas quad covers is not
// drawn at all.
//
// A world has no renderer until attach_renderer() is called: tests and headless runs
// without a screenshot pay nothing for drawing.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world_impl.h"
#include "engine/render/draw_list.h"
#include "platform/graphics.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;

namespace ek {

// What draws over the finished picture (the workbench), told of the renderer's end while
// it can still free its own textures.
class RenderOverlay {
public:
    virtual ~RenderOverlay() = default;
    virtual void paint(SDL_Renderer* renderer) = 0;
    virtual void renderer_closing() = 0;
    // Whether it paints anything now: while it does, every frame is drawn.
    virtual bool painting() const = 0;
};

struct RendererOptions {
    // window: a resizable window with the accelerated renderer (needs a display);
    // surface: a software renderer on an RGBA32 surface of width x height (headless).
    enum class Target { window, surface };
    Target target = Target::surface;
    int width = 1280;
    int height = 720;
    bool vsync = true;
    std::string title = "Emberkeep";
    // False: everything is drawn at the target's own pixels, as a screen of the art's
    // grid or smaller always is.
    bool picture = true;
    // The smallest the player may make the window (0: any size).
    int min_width = 0, min_height = 0;
};

// What the last picture cost, in pixels written: blended ones are read, mixed and written
// again, opaque ones only written. A copy's pixels are counted where it lands (the picture's
// or the screen's), the scaling of the picture to the screen among the opaque ones.
struct DrawStats {
    std::uint64_t blended = 0;
    std::uint64_t opaque = 0;
    int copies = 0;
    int picture_w = 0, picture_h = 0;  // what the world was drawn into (the target itself without a picture)
};

class Renderer : public Subsystem {
public:
    explicit Renderer(WorldImpl& w);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    int order() const override { return 90; }
    // Windowed: renders the frame and shows it, unless it would show just what the screen
    // shows already (a paused game, a still menu): then nothing is drawn, and the frame
    // costs the screen nothing. On a surface nothing is rendered until the picture is read
    // (read_pixels, save_png): a headless run pays in software rendering only for the
    // frames it writes.
    void draw(float dt) override;
    // Whether the last frame's draw showed a new picture (the display then paced it).
    bool presented() const { return presented_; }
    void picture_lost() { stale_ = true; }  // the next frame draws, whatever it shows
    std::uint64_t shown() const { return shown_count_; }  // pictures shown so far

    // False with SDL's message when the target cannot be made.
    bool open(const RendererOptions& options, std::string& error);
    bool ready() const { return renderer_ != nullptr; }
    bool windowed() const { return window_ != nullptr; }
    bool vsync() const { return vsync_; }
    // Size of the picture in pixels (the window's drawable size when windowed).
    void output_size(int& w, int& h) const;

    // Draws the current draw list onto the target without showing it. The list holds
    // the last frame's quads until the next frame's drawing phase, so this can redraw it.
    void render();
    // Before the first frame, a piece at a time: gather_first_picture builds the scene's
    // draw list once (nothing is drawn) and answers how many textures it draws that are
    // not made yet; each make_next_texture paints one of them and hands it to the screen
    // (false when none was left). Only a window gathers: a surface draws when it is read.
    int gather_first_picture();
    bool make_next_texture();
    int textures_to_make() const { return static_cast<int>(to_make_.size()); }
    // The last frame, RGBA8 rows from the top (rendered from the draw list first).
    bool read_pixels(std::vector<std::uint8_t>& rgba, int& w, int& h);
    bool save_png(const std::string& path, std::string& error);
    std::uint64_t renders() const { return renders_; }  // pictures rendered so far
    const DrawStats& stats() const { return stats_; }    // of the last one
    SDL_Renderer* sdl_renderer() const { return renderer_; }
    // Drawn over every picture, after the draw list (a developer's tool): the overlay
    // hears of the renderer's end while it can still free its textures.
    void set_overlay(RenderOverlay* overlay) { overlay_ = overlay; }
    // Off: a window's frames are drawn into the list but neither rendered nor shown (frames
    // stepped several to a frame of the screen, all but the last).
    void set_presenting(bool on) { presenting_ = on; }

private:
    // Where canvas points land on what is drawn into: canvas point * scale + (x, y).
    struct Frame {
        float scale = 1, x = 0, y = 0;
    };
    struct Cached {
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        int w = 0, h = 0;
    };
    // How a rectangle of a texture shows: the part of it that is not clear (w = 0 when
    // none is), and whether every pixel of it is opaque.
    struct Shape {
        PixelRect seen;
        bool opaque = false;
    };
    struct ShapeKey {
        TextureId texture;
        int x, y, w, h;
        bool operator==(const ShapeKey&) const = default;
    };
    struct ShapeHash {
        std::size_t operator()(const ShapeKey& k) const;
    };
    struct CachedShape {
        std::uint64_t version = 0;
        Shape shape;
    };
    // A world quad as it lands on the picture.
    struct Placed {
        const WorldQuad* quad;
        SDL_Texture* texture;
        Shape shape;
        float left, top, w, h;  // the whole source rectangle's place, in pixels
        bool fx, fy;
    };
    SDL_Texture* texture_for(TextureId id);
    void drop_released(const Textures& tex);
    Shape shape_of(TextureId id, const PixelRect& src);
    // The shape of what a quad draws of its texture (all of it when src is empty).
    Shape shape_for(TextureId id, SDL_Texture* t, const PixelRect& src);
    bool whole(const PixelRect& src, SDL_Texture* t) const;
    void update_viewport();
    bool same_as_shown();
    void close();
    Camera* main_camera() const;
    bool make_picture(int w, int h);
    void place_world(const Camera& cam, const Frame& f);
    void draw_placed(const Placed& p, const SDL_Rect& area);
    void draw_world(const Frame& f, const SDL_Rect& area);
    void draw_screen(const ScreenQuad& q, const Frame& f, const SDL_Rect& area, bool at_screen);
    // The last screen quad that hides the whole canvas, or SIZE_MAX.
    std::size_t canvas_cover();
    // Marks in on_screen_ the screen quads from `first` drawn after the picture.
    void choose_screen_pass(std::size_t first, float picture_scale);
    // Copies src of t onto dst, blended unless `opaque`, counting the pixels within `area`.
    void copy(SDL_Texture* t, const SDL_Rect* src, const SDL_Rect& dst, bool opaque, const SDL_Rect& area);
    void count(std::uint64_t pixels, bool opaque);

    WorldImpl& w_;
    DrawList& list_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* white_ = nullptr;
    std::vector<Cached> cache_;  // by texture id
    std::uint64_t seen_releases_ = 0;  // the texture store's releases when the cache was last swept
    std::unordered_map<ShapeKey, CachedShape, ShapeHash> shapes_;
    SDL_Texture* picture_ = nullptr;
    int picture_w_ = 0, picture_h_ = 0;
    bool use_picture_ = true;
    std::vector<Placed> placed_;            // this frame's world quads
    std::vector<unsigned char> on_screen_;  // per screen quad: drawn after the picture
    struct Box {
        float x0, y0, x1, y1;
    };
    std::vector<Box> over_;  // the canvas boxes of those, so far
    bool vsync_ = false;
    bool gathering_ = false;  // the draw list is being built for gather_first_picture
    // What the screen shows: the quads it was drawn from, their textures' versions, the
    // camera and the screen's size. A window shown again (uncovered, resized) is stale.
    struct Shown {
        std::vector<WorldQuad> world;
        std::vector<ScreenQuad> screen;
        std::vector<std::uint64_t> versions;
        int window_w = 0, window_h = 0;
        float camera_size = 0;
        Color background;
        Vec2 camera_at;
        bool has_camera = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown_, now_;
    bool stale_ = true;
    bool presented_ = false;
    std::uint64_t shown_count_ = 0;
    std::vector<TextureId> to_make_;
    std::uint64_t renders_ = 0;
    DrawStats stats_;
    RenderOverlay* overlay_ = nullptr;
    bool presenting_ = true;
};

// Makes the world's renderer (or returns the one already there); throws
// std::runtime_error with SDL's message when it cannot be made.
Renderer& attach_renderer(World& world, const RendererOptions& options = {});

}  // namespace ek

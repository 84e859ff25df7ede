#pragma once
// Draws a frame's draw list with SDL2: the world through the main camera, then the UI
// canvas over it. The whole picture is the 1920 x 1080 canvas scaled uniformly to fit the
// target, with black bars on the sides that are left over, so the world and the UI line
// up the same way on every screen shape.
//
// A world has no renderer until attach_renderer() is called: tests and headless runs
// without a screenshot pay nothing for drawing.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/world_impl.h"
#include "platform/graphics.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace ek {

class DrawList;

// What draws over the finished picture (the workbench), told of the renderer's end while
// it can still free its own textures.
class RenderOverlay {
public:
    virtual ~RenderOverlay() = default;
    virtual void paint(SDL_Renderer* renderer) = 0;
    virtual void renderer_closing() = 0;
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
};

class Renderer : public Subsystem {
public:
    explicit Renderer(WorldImpl& w);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    int order() const override { return 90; }
    // Windowed: renders the frame and shows it. On a surface nothing is rendered until
    // the picture is read (read_pixels, save_png): a headless run pays in software
    // rendering only for the frames it writes.
    void draw(float dt) override;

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
    // The last frame, RGBA8 rows from the top (rendered from the draw list first).
    bool read_pixels(std::vector<std::uint8_t>& rgba, int& w, int& h);
    bool save_png(const std::string& path, std::string& error);
    std::uint64_t renders() const { return renders_; }  // pictures rendered so far
    SDL_Renderer* sdl_renderer() const { return renderer_; }
    // Drawn over every picture, after the draw list (a developer's tool): the overlay
    // hears of the renderer's end while it can still free its textures.
    void set_overlay(RenderOverlay* overlay) { overlay_ = overlay; }

private:
    struct Cached {
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        int w = 0, h = 0;
    };
    SDL_Texture* texture_for(TextureId id);
    void drop_released(const Textures& tex);
    void update_viewport();
    void close();

    WorldImpl& w_;
    DrawList& list_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* white_ = nullptr;
    std::vector<Cached> cache_;  // by texture id
    std::uint64_t seen_releases_ = 0;  // the texture store's releases when the cache was last swept
    bool vsync_ = false;
    std::uint64_t renders_ = 0;
    RenderOverlay* overlay_ = nullptr;
};

// Makes the world's renderer (or returns the one already there); throws
// std::runtime_error with SDL's message when it cannot be made.
Renderer& attach_renderer(World& world, const RendererOptions& options = {});

}  // namespace ek

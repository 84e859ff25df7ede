// A busy frame of the wave level drawn in software at 1280 x 720 (the level, 30 soldiers,
// 60 arrows, sparks, the HUD and its texts) against a bare SDL loop that draws the same
// textures at the same places. The clock goes: every engine frame is all of a frame
// (input, behaviours, physics, animation, drawing), and the soldiers and arrows that a
// frame took away are put back between frames, unmeasured, so the level stays as busy.
// The bare loop draws each frame's copies as the engine's renderer does, into a picture
// at the art's grid that is then scaled to the screen once, but every copy blended and
// the text in the picture too: plain SDL, no sorting, culling or caching of its own. Both
// run in turn, so the ratio comes from one run:
//   ./build/release/busy_frame [PNG]  ->  engine_ms=<median> sdl_ms=<median> quads=<median>
// (and the engine's last frame in PNG, to look at)
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "engine/host/host.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_video.h"
#include "game/register.h"
#include "flow/pause_menu.h"
#include "player/player.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

namespace {

using namespace ek;
using Clock = std::chrono::steady_clock;

constexpr int kW = 1280, kH = 720, kSoldiers = 30, kArrows = 60, kFrames = 300;
constexpr int kPw = DrawList::picture_width, kPh = DrawList::picture_height;

// One copy of the bare loop: a texture, where from and where to, turned and mirrored.
struct Op {
    SDL_Texture* texture;
    SDL_Rect src;
    bool whole;
    SDL_FRect dst;
    double angle;
    SDL_FPoint centre;
    int flip;
    SDL_Color tint;
};

struct Bare {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kPw, kPh);
    std::vector<SDL_Texture*> uploaded;  // by texture id
    std::vector<Op> ops;
    Bare() { SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest); }
    ~Bare() {
        for (SDL_Texture* t : uploaded)
            if (t) SDL_DestroyTexture(t);
        SDL_DestroyTexture(picture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }

    SDL_Texture* texture(Textures& tex, TextureId id) {
        if (uploaded.size() <= id) uploaded.resize(id + 1, nullptr);
        if (!uploaded[id]) {
            const int w = tex.valid(id) ? tex.width(id) : 1, h = tex.valid(id) ? tex.height(id) : 1;
            static const std::uint8_t white[4] = {255, 255, 255, 255};
            SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
            SDL_UpdateTexture(t, nullptr, tex.valid(id) ? tex.pixels(id) : white, w * 4);
            uploaded[id] = t;
        }
        return uploaded[id];
    }

    static SDL_Color colour(const Color& c) {
        auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return {b(c.r), b(c.g), b(c.b), b(c.a)};
    }

    // The copies the engine's last frame asked for, placed in the picture.
    void take(World& world, Camera& cam) {
        ops.clear();
        DrawList& list = impl_of(world).system<DrawList>();
        Textures& tex = textures(world);
        const float scale = static_cast<float>(kPw) / DrawList::canvas_width;
        const float k = static_cast<float>(kPh) / (2.0f * cam.size);
        const Vec2 c = cam.object().position().xy();
        const float cx = kPw * 0.5f, cy = kPh * 0.5f;
        for (const WorldQuad& q : list.world) {
            const bool fx = q.flip_x != (q.size.x < 0), fy = q.flip_y != (q.size.y < 0);
            const float w = std::fabs(q.size.x) * k, h = std::fabs(q.size.y) * k;
            const float px = fx ? 1.0f - q.pivot.x : q.pivot.x, py = fy ? q.pivot.y : 1.0f - q.pivot.y;
            const float sx = cx + (q.position.x - c.x) * k, sy = cy - (q.position.y - c.y) * k;
            ops.push_back({texture(tex, q.texture), {q.src.x, q.src.y, q.src.w, q.src.h}, q.src.w <= 0 || q.src.h <= 0,
                           {sx - px * w, sy - py * h, w, h}, -static_cast<double>(q.rotation) * 180.0 / 3.14159265358979,
                           {px * w, py * h}, (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0),
                           colour(q.tint)});
        }
        for (const ScreenQuad& q : list.screen)
            ops.push_back({texture(tex, q.texture), {q.src.x, q.src.y, q.src.w, q.src.h}, q.src.w <= 0 || q.src.h <= 0,
                           {q.x * scale, q.y * scale, q.w * scale, q.h * scale}, 0.0, {0, 0}, 0, colour(q.tint)});
    }

    void draw() {
        SDL_SetRenderTarget(renderer, picture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Op& op : ops) {
            SDL_SetTextureColorMod(op.texture, op.tint.r, op.tint.g, op.tint.b);
            SDL_SetTextureAlphaMod(op.texture, op.tint.a);
            SDL_RenderCopyExF(renderer, op.texture, op.whole ? nullptr : &op.src, &op.dst, op.angle, &op.centre,
                              static_cast<SDL_RendererFlip>(op.flip));
        }
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        SDL_RenderFlush(renderer);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// `n` copies of the level's template `name`, across the floor at heights from y0 to y1.
bool copies(World& world, Random& rng, const char* name, int n, float y0, float y1) {
    const auto& kept = impl_of(world).inline_templates;
    auto it = kept.find(name);
    if (it == kept.end()) return false;
    for (int i = 0; i < n; ++i)
        world.instantiate(*it->second, Vec3{rng.range(-8.5f, 8.5f), rng.range(y0, y1)}).set_active(true);
    return true;
}

// The wave level with its soldiers, arrows and sparks out at once, and the knight standing
// unharmed so that the level goes on around him; the pause menu, which reads the knight,
// is held still too. False, told, when the level or a template is missing.
bool busy_wave_level(World& world, Random& rng) {
    if (!world.load_scene_now("Wave")) {
        std::fprintf(stderr, "busy_frame: the wave level does not load\n");
        return false;
    }
    world.step_frame(1.0f / 60.0f);
    if (!copies(world, rng, "Soldier", kSoldiers, 0.0f, 0.0f) || !copies(world, rng, "Arrow", kArrows, 1.5f, 6.5f) ||
        !copies(world, rng, "SoldierSparks", 6, 0.5f, 2.0f)) {
        std::fprintf(stderr, "busy_frame: the wave level has no soldier, arrow or sparks template\n");
        return false;
    }
    for (Object& o : world.objects()) {
        if (auto p = o.find<Player>()) {
            p->set_enabled(false);
            p->playerHealth = 1e9f;
        }
        if (auto m = o.find<PauseMenu>()) m->set_enabled(false);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    register_engine_types();
    register_game_types();
    ensure_sdl_video(true);
    World world;
    world.log().set_echo(false);
    world.set_data_dir(host::default_data_dir());
    impl_of(world).find_font = host::font_file;
    Renderer& drawn = attach_renderer(world, RendererOptions{});
    Random rng;
    rng.seed(5);
    if (!busy_wave_level(world, rng)) return 1;
    Ref<Object> cam = world.find_path("Main Camera");
    if (!cam) {
        std::fprintf(stderr, "busy_frame: the wave level has no camera\n");
        return 1;
    }
    for (int i = 0; i < 30; ++i) world.step_frame(1.0f / 60.0f);  // the sparks fly, the texts are set
    Bare bare;
    std::vector<double> engine, sdl, quads;
    for (int i = 0; i < kFrames; ++i) {
        // What the last frame took away comes back, as the waves would bring it.
        copies(world, rng, "Soldier", kSoldiers - static_cast<int>(world.count_with_tag("Enemy")), 0.0f, 0.0f);
        copies(world, rng, "Arrow", kArrows - static_cast<int>(world.count_with_tag("Arrow")), 5.5f, 6.5f);
        const auto t0 = Clock::now();
        world.step_frame(1.0f / 60.0f);
        drawn.render();  // a surface renders only when asked
        const auto t1 = Clock::now();
        bare.take(world, cam->get<Camera>());
        const auto t2 = Clock::now();
        bare.draw();
        const auto t3 = Clock::now();
        engine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        sdl.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        quads.push_back(static_cast<double>(bare.ops.size()));
    }
    std::string err;
    if (argc > 1 && !drawn.save_png(argv[1], err)) std::fprintf(stderr, "busy_frame: %s\n", err.c_str());
    if (argc > 2) SDL_SaveBMP(bare.surface, argv[2]);
    std::printf("engine_ms=%.4f sdl_ms=%.4f quads=%.0f\n", median(engine), median(sdl), median(quads));
    return 0;
}

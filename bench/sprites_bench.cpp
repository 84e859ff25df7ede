// Sprites through the engine (world, Sprite components, renderer on a software surface)
// against a bare SDL loop drawing the same textures at the same places onto the same kind
// of surface. Both run in each iteration, so the ratio comes from one run.
//   ./build/release/sprites_bench
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <vector>

#include "engine/app/runner.h"
#include "engine/render/renderer.h"
#include "engine/render/sdl_video.h"
#include "platform/graphics.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

namespace {

using namespace ek;
using Clock = std::chrono::steady_clock;

constexpr int kW = 1280, kH = 720, kTex = 32, kTextures = 4;

// The bare loop: the same textures on a software renderer of its own, drawn where the
// engine draws them.
struct Bare {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::vector<SDL_Texture*> textures;
    struct Placed {
        int texture;
        SDL_FRect dst;
    };
    std::vector<Placed> placed;

    Bare(Textures& tex, const std::vector<TextureId>& ids) {
        for (TextureId id : ids) {
            SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kTex, kTex);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
            SDL_UpdateTexture(t, nullptr, tex.pixels(id), kTex * 4);
            textures.push_back(t);
        }
    }
    ~Bare() {
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    void draw() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Placed& p : placed)
            SDL_RenderCopyExF(renderer, textures[static_cast<std::size_t>(p.texture)], nullptr, &p.dst, 0.0, nullptr,
                              SDL_FLIP_NONE);
        SDL_RenderFlush(renderer);
    }
};

// kTextures textures of random colours, a seventh of their pixels clear.
std::vector<TextureId> make_textures(Textures& tex, Random& rng) {
    std::vector<TextureId> ids;
    for (int t = 0; t < kTextures; ++t) {
        TextureId id = tex.create(kTex, kTex);
        for (int y = 0; y < kTex; ++y)
            for (int x = 0; x < kTex; ++x) tex.set_pixel(id, x, y, {rng.value(), rng.value(), rng.value(), (x + y) % 7 ? 1.0f : 0.0f});
        ids.push_back(id);
    }
    return ids;
}

// `n` sprites at random places in the camera's view, and the same for the bare loop. One
// world unit is 72 px; a 32 px texture at 32 pixels per unit covers 72 x 72.
void place_sprites(World& world, const std::vector<TextureId>& ids, Random& rng, int n, Bare& bare) {
    for (int i = 0; i < n; ++i) {
        int t = i % kTextures;
        float x = rng.range(-8.0f, 8.0f), y = rng.range(-4.5f, 4.5f);
        Sprite& s = world.create_object("S", Vec3{x, y}).add<Sprite>();
        s.set_sprite(SpriteDef{ids[static_cast<std::size_t>(t)], 0, 0, kTex, kTex, {0.5f, 0.5f}, kTex});
        s.order = i % 3;
        bare.placed.push_back({t, {640 + x * 72 - 36, 360 - y * 72 - 36, 72, 72}});
    }
}

void BM_SpritesVsBareSdl(benchmark::State& state) {
    register_engine_types();
    ensure_sdl_video(true);
    World world;
    world.log().set_echo(false);
    Renderer& drawn = attach_renderer(world, RendererOptions{});
    world.create_object("Cam").add<Camera>().size = 5;
    Random rng;
    rng.seed(3);
    const std::vector<TextureId> ids = make_textures(textures(world), rng);
    Bare bare(textures(world), ids);
    place_sprites(world, ids, rng, static_cast<int>(state.range(0)), bare);

    double engine_s = 0, bare_s = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        world.step_frame(1.0f / 60.0f);
        drawn.render();  // a surface renders only when asked
        auto t1 = Clock::now();
        bare.draw();
        auto t2 = Clock::now();
        engine_s += std::chrono::duration<double>(t1 - t0).count();
        bare_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    double iters = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engine_s / iters * 1e3;
    state.counters["bare_ms"] = bare_s / iters * 1e3;
    state.counters["ratio"] = engine_s / bare_s;
}
BENCHMARK(BM_SpritesVsBareSdl)->Arg(100)->Arg(500)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

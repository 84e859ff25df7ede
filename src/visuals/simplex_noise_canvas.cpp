/*
 * Fills a UI image with random opaque colours, redrawn from a coroutine for as long as the
 * behaviour is enabled. Start-up sizes one texture from the image's rectangle, and the coroutine
 * overwrites that texture's pixels and hands it back to the image. Disabling stops the drawing but
 * keeps the texture, which is released on destruction.
 */
#include "visuals/simplex_noise_canvas.h"

#include <cstdint>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

void SimplexNoiseCanvas::on_enable() { start_routine(Animate()); }
void SimplexNoiseCanvas::on_disable() { stop_all_routines(); }

void SimplexNoiseCanvas::on_start() {
    imageComponent = &object().get<UiImage>();  // no image: nothing is made, nothing started
    Vec2 size = object().get<UiRect>().size;
    int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    // The sides are already cut to whole numbers, so 0.9 units counts as 0 and is refused; texture
    // then stays 0.
    if (w < 1 || h < 1 || w > Textures::max_side || h > Textures::max_side) {
        world().log().info("SimplexNoiseCanvas on '" + object().path() + "': an image of " + std::to_string(size.x) +
                           " x " + std::to_string(size.y) + " units holds no canvas");
        return;
    }
    texture = textures(world()).create(w, h, true, "canvas:" + object().path());
    start_routine(Animate());
}

void SimplexNoiseCanvas::on_destroy() {
    if (texture) textures(world()).release(texture);
}

// Three draws a pixel, columns outer and rows inner, straight into the texture's bytes:
// nothing is allocated per redraw and the texture goes up once.
Routine SimplexNoiseCanvas::Animate() {
    for (;;) {
        // Until on_start has set both, or if it refused the size, a pass draws nothing and looks
        // again next frame.
        if (imageComponent && texture) {
            Textures& tex = textures(world());
            // Sizes come from the texture, so a rectangle resized later cannot push the writes
            // past its pixels.
            const int w = tex.width(texture), h = tex.height(texture);
            std::uint8_t* px = tex.pixels(texture);
            // This is the world's shared stream: a 10 x 10 canvas takes 300 draws per redraw,
            // which shifts what later users get.
            Random& rnd = world().random();
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    // Four bytes a pixel, row by row: at width 10, pixel (3, 2) starts at byte (2
                    // * 10 + 3) * 4 = 92.
                    std::uint8_t* p = px + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
                    p[0] = to_byte(rnd.value());
                    p[1] = to_byte(rnd.value());
                    p[2] = to_byte(rnd.value());
                    p[3] = 255;
                }
            tex.apply(texture);
            imageComponent->set_sprite(SpriteDef{texture, 0, 0, w, h, {0, 0}, 100});
        }
        // Without this wait the endless loop would never hand control back.
        co_await next_frame();
    }
}

void SimplexNoiseCanvas::describe(Describe<SimplexNoiseCanvas>& d) {
    d.about("Random static on the UiImage of its object, new in every frame (the death panel's lost signal)")
        .field(EK_MEMBER(scale))
        .help("kept for the levels' data; nothing reads it")
        .field(EK_MEMBER(speed))
        .help("kept for the levels' data; nothing reads it")
        .state(EK_MEMBER(imageComponent));
}

#include "visuals/star_field.h"

#include <cstdint>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

namespace {
// The sky's pixels in the order the stars are drawn, rows outer, columns inner, a second
// draw only for a star: `put` gets each pixel's grey.
template <class Put>
void draw_stars(Random& rnd, int width, int height, float density, float brightness, Put put) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t grey = 0;
            if (rnd.value() < density) grey = to_byte(rnd.range(0.0f, brightness));
            put(x, y, grey);
        }
}
// The same draws, the stream moved past them without a sky: one a pixel and a second for a
// star, the test `value() < density` made on the draw's bits (value() grows with them).
void skip_stars(Random& rnd, std::int64_t pixels, float density) {
    std::uint32_t lo = 0, hi = 1u << 24;  // the fewest bits whose value reaches the density
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (Random::unit_from_bits(mid) >= density) hi = mid;
        else lo = mid + 1;
    }
    for (std::int64_t i = 0; i < pixels; ++i)
        if (static_cast<std::uint32_t>(rnd.next_u64() >> 40) < lo) rnd.next_u64();
}
}  // namespace

void StarField::on_start() {
    if (width < 1 || height < 1 || width > Textures::max_side || height > Textures::max_side) {
        world().log().info("StarField on '" + object().path() + "': a sky of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels cannot be made");
        return;
    }
    // The stars are the game's random stream's as it stands now; the pixels are made when
    // the sky is first drawn (never, in a run that draws nothing), and the stream goes on
    // as though they had been.
    Random& rnd = world().random();
    Random stars = rnd;
    skip_stars(rnd, static_cast<std::int64_t>(width) * height, starDensity);
    const int w = width, h = height;
    const float density = starDensity, brightness = starBrightness;
    texture = textures(world()).create_painted(w, h, "stars:" + object().path(), [=](std::uint8_t* px) mutable {
        draw_stars(stars, w, h, density, brightness, [&](int x, int y, std::uint8_t grey) {
            std::uint8_t* p = px + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        });
    });
    Object& sky = world().create_object("StarField");
    // The sky object may outlive this behaviour (or go first): the texture goes with it.
    sky.add<Sprite>().set_sprite(SpriteDef{texture, 0, 0, width, height, {0, 0}, 100}, true);
}

void StarField::describe(Describe<StarField>& d) {
    d.about("A night sky painted once, black with single-pixel stars, its lower left corner at the world's origin")
        .field(EK_MEMBER(width))
        .help("the sky's width", "pixels")
        .field(EK_MEMBER(height))
        .help("the sky's height", "pixels")
        .field(EK_MEMBER(starDensity))
        .help("the chance that a pixel is a star", "per pixel")
        .field(EK_MEMBER(starBrightness))
        .help("the brightest grey a star may have (1 and above: white)");
}

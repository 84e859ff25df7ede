#include "visuals/star_field.h"

#include <cstdint>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

using namespace ek;

void StarField::on_start() {
    if (width < 1 || height < 1 || width > Textures::max_side || height > Textures::max_side) {
        world().log().info("StarField on '" + object().path() + "': a sky of " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels cannot be made");
        return;
    }
    Textures& tex = textures(world());
    texture = tex.create(width, height, false, "stars:" + object().path());
    std::uint8_t* px = tex.pixels(texture);
    Random& rnd = world().random();
    // Rows outer, columns inner; a second draw only for a star.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = px + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            std::uint8_t grey = 0;
            if (rnd.value() < starDensity) {
                float g = rnd.range(0.0f, starBrightness);
                grey = to_byte(g);
            }
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
    tex.apply(texture);
    Object& sky = world().create_object("StarField");
    // The sky object may outlive this behaviour (or go first): the texture goes with it.
    sky.add<Sprite>().set_sprite(SpriteDef{texture, 0, 0, width, height, {0, 0}, 100}, true);
}

void StarField::describe(Describe<StarField>& d) {
    d.field(EK_MEMBER(width)).field(EK_MEMBER(height)).field(EK_MEMBER(starDensity)).field(EK_MEMBER(starBrightness));
}

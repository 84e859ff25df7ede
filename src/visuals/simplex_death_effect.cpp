#include "visuals/simplex_death_effect.h"

#include <algorithm>
#include <cmath>

#include "platform/noise.h"
#include "platform/world.h"

using namespace ek;

void SimplexDeathEffect::on_start() { time = world().time(); }

// A jolt once a sixtieth of a second of the frames' real time, each read from the noise
// at its own moment: the pieces shake alike on any display, and go on shaking while the
// game stands still.
void SimplexDeathEffect::on_frame() {
    const float now = world().time();
    jolts.take(world().unscaled_delta_time(), [&](tempo::Tick tick) {
        Vec3 p = object().position();
        const float t = now - tick.ago * world().time_scale();
        float n = perlin_noise(p.x * scale + t * speed, p.y * scale + t * speed);
        object().set_position({p.x, p.y + amplitude * (2 * n - 1), p.z});
    });
    if (world().time() > time + duration) world().destroy(object());
}

void SimplexDeathEffect::describe(Describe<SimplexDeathEffect>& d) {
    d.about("Jolts its object up and down by the noise, sixty times a second, and removes it after duration")
        .field(EK_MEMBER(duration))
        .help("how long it lives", "s")
        .field(EK_MEMBER(scale))
        .help("how far apart the noise is read for places", "per unit")
        .field(EK_MEMBER(speed))
        .help("how fast the noise moves on", "per s")
        .field(EK_MEMBER(amplitude))
        .help("the largest single jolt", "units")
        .field(EK_MEMBER(frequency))
        .help("kept for the levels' data; nothing reads it")
        .state(EK_MEMBER(time));
}

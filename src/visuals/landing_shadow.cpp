/*
 * Works the shadow out from the faller's height alone at each late step, keeping nothing between
 * steps: one nearness, 0 high up and 1 at the ground, drives both scale and opacity.
 */
#include "visuals/landing_shadow.h"

#include <algorithm>

using namespace ek;

// Places the shadow at start-up too, without waiting for the first late step.
void LandingShadow::on_start() { on_late_step(); }

// After the frame's physics, so the shadow is where its faller now is.
void LandingShadow::on_late_step() {
    const Vec3 p = object().position();
    // With a fullHeight of 8 over ground at 0, a height of 6 gives 0.25. A fullHeight of 0 or less
    // counts as landed, which also avoids dividing by 0.
    const float near = fullHeight > 0 ? std::clamp(1 - (p.y - groundY) / fullHeight, 0.0f, 1.0f) : 1.0f;
    Object& s = shadow->object();
    s.set_position({p.x, groundY, p.z});
    s.set_rotation(0.0f);  // flat on the ground, however the faller is turned
    const float scale = minScale + (maxScale - minScale) * near;
    s.set_local_scale({scale, scale});
    // At a nearness of 0.25 the defaults give a scale of 0.625 and an opacity of about 0.56.
    shadow->color.a = minAlpha + (maxAlpha - minAlpha) * near;
}

void LandingShadow::describe(Describe<LandingShadow>& d) {
    d.about("A shadow on the ground under something falling, darker and wider as it comes down: where it will land")
        .field(EK_MEMBER(shadow))
        .help("the shadow's sprite, on an object of its own under this one")
        .field(EK_MEMBER(groundY))
        .help("the height of the ground it lands on, where the shadow lies", "units")
        .field(EK_MEMBER(fullHeight))
        .help("the height above the ground at which the shadow is at its faintest and smallest", "units")
        .field(EK_MEMBER(minScale))
        .help("the shadow's scale while it is high")
        .field(EK_MEMBER(maxScale))
        .help("the shadow's scale as it reaches the ground")
        .field(EK_MEMBER(minAlpha))
        .help("the shadow's opacity while it is high", "0 to 1")
        .field(EK_MEMBER(maxAlpha))
        .help("the shadow's opacity as it reaches the ground", "0 to 1");
}

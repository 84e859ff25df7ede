#pragma once
// Turns in the plane and where a point lies relative to an object, for the engine's parts
// that place things in an object's frame (the transform itself, the physics' fixtures).
#include <cmath>

#include "platform/math.h"

namespace ek {

class Object;

// `v` turned by `radians`, counter-clockwise.
inline Vec2 rotate(Vec2 v, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A world point seen from `frame`: from its position, along the axes of its rotation, but
// not divided by its scale (as the physics sees a body's frame: Box2D knows no scale).
// Divided by the scale, it is a local position under `frame`.
Vec2 unturned_offset(const Object& frame, Vec2 world);

}  // namespace ek

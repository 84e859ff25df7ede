#pragma once
// Small value types shared by the engine and the game.
#include <cmath>
#include <cstdint>

namespace ek {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    Vec2 normalized() const {
        float l = length();
        return l > 1e-5f ? Vec2{x / l, y / l} : Vec2{};
    }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

// A colour channel of 0..1 as a rounded byte; values outside (NaN too) are held to the ends.
constexpr std::uint8_t to_byte(float v) {
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// A rotation given as a quaternion; the engine keeps only the turn about z, from the
// normalised quaternion, so (0, 0, 180, 0) is a half turn.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    // Angle about z, in radians, of the normalised quaternion.
    float z_angle() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        if (n <= 0.0f) return 0.0f;
        return 2.0f * std::atan2(z / n, w / n);
    }
    static Quat from_z_angle(float radians) {
        return {0, 0, std::sin(radians * 0.5f), std::cos(radians * 0.5f)};
    }
};

constexpr float pi = 3.14159265358979323846f;
constexpr float deg_to_rad(float d) { return d * pi / 180.0f; }
constexpr float rad_to_deg(float r) { return r * 180.0f / pi; }

}  // namespace ek

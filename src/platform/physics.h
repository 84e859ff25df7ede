#pragma once
// 2-D physics as the game sees it: rigid bodies, box and circle colliders, named layers
// and circle overlap queries. Gravity is (0, -9.81); the world steps in the fixed step.
//
// A collider attaches to the nearest Body on its own object or an ancestor; a collider
// with no Body above it gets a static body of its own (a floor, a wall). Its size is
// multiplied by the absolute scale of its object when it is enabled. Trigger callbacks
// go to the behaviours of the collider's own object.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace ek {

class World;
class Collider;

enum class BodyType { dynamic, kinematic, static_ };  // "dynamic", "kinematic", "static" in data

// The fields are read when the body is made (when it is first enabled).
class Body : public Component {
    EK_TYPE(Body);
    BodyType body_type = BodyType::dynamic;
    float gravity_scale = 1;
    // On by default: a side-view fighter should not tip over when something bumps it.
    bool fixed_rotation = true;
    // A walker on flat ground: its vertical velocity stays 0, so gravity, impulses and set
    // velocities never lift or drop it (a solid contact may still nudge it). Code may
    // still place it anywhere.
    bool fixed_y = false;

    Body() { listen_to_transform(); }

    Vec2 velocity() const;
    void set_velocity(Vec2 v);
    void add_impulse(Vec2 impulse);
    // Switched off, the body keeps its place and velocity, touches nothing and is not
    // found by queries; switched on, it goes on from there.
    bool simulated() const { return simulated_; }
    void set_simulated(bool on);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void on_transform_set() override;

private:
    template <class>
    friend struct EnginePart;
    std::uint32_t handle_ = 0;  // the physics' body, 0 until it exists
    EnginePart<Body>* physics_ = nullptr;  // the world's physics, once the body exists
    Vec2 velocity_{};           // kept until the body exists
    bool simulated_ = true;
    std::uint32_t moving_index_ = UINT32_MAX;  // slot in the system's list of moving bodies
    // Where the last two fixed steps left it (the same place when it did not move, or
    // when code placed it since): it is drawn between them.
    Vec2 step_from_{}, step_to_{};
    float turn_from_ = 0, turn_to_ = 0;
};

class Collider : public Component {
public:
    bool is_trigger = false;
    Vec2 offset{};
    // Box2D's default. A body whose velocity is set every step (a walker on a floor) loses a
    // little of it to friction in each step unless this is 0.
    float friction = 0.2f;
    // Mass per unit of area: a heavy foe is not shoved about by a walker.
    float density = 1;

    Collider() { listen_to_transform(); }

    // The body this collider moves with, or null while it has none (or only its own
    // static one).
    Ref<Body> attached_body() const { return Ref<Body>(body_); }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void on_transform_set() override;

    // The outline in the object's own frame, given the object's absolute scale: a box's
    // half extents, or a circle's radius.
    struct Outline {
        bool circle = false;
        Vec2 half{};
        float radius = 0;
    };
    virtual Outline outline(Vec2 scale) const = 0;

private:
    template <class>
    friend struct EnginePart;
    Body* body_ = nullptr;           // the Body this collider hangs on, if not a body of its own
    std::uint32_t fixture_ = 0;      // the physics' fixture, 0 while there is none
    std::uint32_t own_body_ = 0;     // a static body of its own (a floor, a wall)
    bool left_out_ = false;          // refused by the physics (said once) until it is switched off
};

class BoxShape : public Collider {
    EK_TYPE(BoxShape);
    Vec2 size{1, 1};
    Outline outline(Vec2 scale) const override;
};

class CircleShape : public Collider {
    EK_TYPE(CircleShape);
    float radius = 0.5f;
    Outline outline(Vec2 scale) const override;
};

// Category bits: layer n is bit 1 << n (layer names in data/layers.json).
constexpr std::uint32_t all_layers = 0xFFFFFFFFu;

// A set of physics layers, written in data as a list of their names (["Enemy", "Boss"]).
struct LayerMask {
    std::uint32_t bits = 0;
    bool operator==(const LayerMask&) const = default;
};
namespace detail {
template <>
struct FieldTypeOf<LayerMask> {
    static const FieldType* get() {
        static const FieldType t{FieldKind::layer_mask};
        return &t;
    }
};
}  // namespace detail
// The bits of the named layers; an unknown name is logged and adds nothing.
std::uint32_t layer_mask(World& w, std::initializer_list<std::string_view> names);
// Layers touch each other unless data/layers.json ("ignore": [["Enemy", "Enemy"]]) or
// this call says otherwise. Contacts already made stay until the colliders part.
void ignore_layer_collision(World& w, int layer_a, int layer_b, bool ignore = true);
bool layers_collide(World& w, int layer_a, int layer_b);

// Every enabled collider of a simulated body touching the circle, triggers included,
// one entry per collider. Touching at exactly the radius counts.
std::vector<Ref<Collider>> overlap_circle(World& w, Vec2 centre, float radius, std::uint32_t mask = all_layers);
// The same into `found` (emptied first), which keeps its room for the next time.
void overlap_circle(World& w, Vec2 centre, float radius, std::uint32_t mask, std::vector<Ref<Collider>>& found);

}  // namespace ek

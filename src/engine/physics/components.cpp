// Body and collider components: they follow their lifecycle; the physics system keeps
// their Box2D bodies and fixtures.
#include <cmath>

#include "engine/physics/physics_system.h"

namespace ek {

// --- Body ---

Vec2 Body::velocity() const {
    if (!handle_) return velocity_;
    b2Vec2 v = physics_->body(handle_)->GetLinearVelocity();
    return {v.x, v.y};
}

void Body::set_velocity(Vec2 v) {
    if (fixed_y) v.y = 0;
    velocity_ = v;
    if (handle_) physics_->body(handle_)->SetLinearVelocity({v.x, v.y});  // a frame sets many
}

void Body::add_impulse(Vec2 impulse) {
    if (fixed_y) impulse.y = 0;
    if (handle_) {
        physics_of(world()).body(handle_)->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
    } else if (body_type == BodyType::dynamic) {
        // No mass yet: count it as a unit mass.
        velocity_ = velocity_ + impulse;
    }
}

void Body::set_simulated(bool on) {
    if (simulated_ == on) return;
    simulated_ = on;
    if (handle_) physics_of(world()).switch_body(handle_, on && active_and_enabled());
}

void Body::on_enable() {
    PhysicsSystem& p = physics_of(world());
    if (handle_) {
        if (simulated_) p.switch_body(handle_, true);
        return;
    }
    p.make_body(*this);
}

void Body::on_disable() {
    if (handle_) physics_of(world()).switch_body(handle_, false);
}

void Body::on_destroy() {
    if (handle_) physics_of(world()).destroy_body(*this);
}

void Body::on_transform_set() {
    if (handle_) physics_of(world()).move_body(handle_, object());
}

void Body::describe(Describe<Body>& d) {
    d.enumeration("bodyType", &Body::body_type, {"dynamic", "kinematic", "static"})
        .field("gravityScale", &Body::gravity_scale)
        .field("fixedRotation", &Body::fixed_rotation)
        .field("fixedY", &Body::fixed_y)
        .state("simulated", &Body::simulated_)
        .on_change(&PhysicsSystem::remake);
}

// --- Collider ---

void Collider::on_enable() {
    // Its Body, starting first, may have taken it already, or refused it.
    if (!fixture_ && !left_out_) physics_of(world()).attach(*this);
}
void Collider::on_disable() {
    physics_of(world()).detach(*this);
    left_out_ = false;  // tried afresh when it is switched on again
}
void Collider::on_destroy() { physics_of(world()).detach(*this); }

void Collider::on_transform_set() {
    // A collider of its own moves with its object; one on a Body moves with the body.
    if (own_body_) physics_of(world()).move_body(own_body_, object());
}

Collider::Outline BoxShape::outline(Vec2 scale) const {
    Outline o;
    o.half = {std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f};
    return o;
}

Collider::Outline CircleShape::outline(Vec2 scale) const {
    Outline o;
    o.circle = true;
    o.radius = std::fabs(radius) * std::max(scale.x, scale.y);
    return o;
}

namespace {
// What every kind of collider reads from data, under the same names.
template <class T>
Describe<T>& describe_collider(Describe<T>& d) {
    return d.field("isTrigger", &Collider::is_trigger)
        .field("offset", &Collider::offset)
        .field("friction", &Collider::friction)
        .field("density", &Collider::density)
        .on_change(&PhysicsSystem::remake);
}
}  // namespace

void BoxShape::describe(Describe<BoxShape>& d) { describe_collider(d).field("size", &BoxShape::size); }

void CircleShape::describe(Describe<CircleShape>& d) { describe_collider(d).field("radius", &CircleShape::radius); }

void register_physics_types() {
    Registry::types().add<Body>();
    Registry::types().add<BoxShape>();
    Registry::types().add<CircleShape>();
}

}  // namespace ek

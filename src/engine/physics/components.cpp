// Body and collider components: they follow their lifecycle; the physics system keeps
// their Box2D bodies and fixtures.
#include <cmath>

#include "engine/physics/physics_system.h"

namespace ek {

// --- Body ---

Vec2 Body::velocity() const {
    // Until make_body has given a handle, the stored value stands in. Afterwards Box2D's own
    // velocity is the answer, since contacts and gravity change it without touching velocity_.
    if (!handle_) return velocity_;
    b2Vec2 v = physics_->body(handle_)->GetLinearVelocity();
    return {v.x, v.y};
}

// Works before the body exists too: make_body reads velocity_ as the starting velocity.
void Body::set_velocity(Vec2 v) {
    // The height rule is kept in several places: here, in add_impulse, in make_body (no gravity,
    // no vertical start) and after each step, where fixed_step clears what contacts gave.
    if (fixed_y) v.y = 0;
    velocity_ = v;
    if (handle_) physics_->body(handle_)->SetLinearVelocity({v.x, v.y});  // a frame sets many
}

// With a body, Box2D divides the impulse by the mass and wakes a sleeping body: (6, 0) on mass 2
// adds 3 to the x velocity. Before it has one, the same call adds 6. Kinematic and static bodies
// ignore impulses either way.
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
    // Being simulated is not enough: a disabled Body stays switched off, and on_enable reads the
    // flag later. Without a handle the flag alone is kept, for make_body.
    if (handle_) physics_of(world()).switch_body(handle_, on && active_and_enabled());
}

void Body::on_enable() {
    PhysicsSystem& p = physics_of(world());
    // on_disable only switches the body off, so its handle and fixtures survive and are used again
    // here. A body refused earlier has no handle and is tried anew.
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
    // Also clears the fixture handles of the colliders hanging on it, so their later detach does
    // not reach for a destroyed fixture.
    if (handle_) physics_of(world()).destroy_body(*this);
}

void Body::on_transform_set() {
    if (handle_) physics_of(world()).move_body(*this);
}

void Body::describe(Describe<Body>& d) {
    d.about(
         "Makes its object a body of the physics: it falls, is pushed and moves by velocity; its colliders go with it")
        .enumeration("bodyType", &Body::body_type, {"dynamic", "kinematic", "static"})
        .help("dynamic: moved by forces and contacts; kinematic: moved only by its velocity; static: never moves")
        .field("gravityScale", &Body::gravity_scale)
        .help("how much of the world's gravity (0, -9.81) pulls it", "times")
        .field("fixedRotation", &Body::fixed_rotation)
        .help("keeps it upright whatever bumps it")
        .field("fixedY", &Body::fixed_y)
        .help("keeps its height: gravity, pushes and set velocities never lift or drop it (a walker on flat ground)")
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

// Half extents, kept positive for a negative size: size (2, -1) at scale (1.5, 2) gives (1.5, 1).
Collider::Outline BoxShape::outline(Vec2 scale) const {
    Outline o;
    o.half = {std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f};
    return o;
}

Collider::Outline CircleShape::outline(Vec2 scale) const {
    Outline o;
    o.circle = true;
    // Takes the scale as non-negative, which attach_to ensures; a raw (-3, 1) would pick 1 instead
    // of 3.
    o.radius = std::fabs(radius) * std::max(scale.x, scale.y);
    return o;
}

namespace {
// What every kind of collider reads from data, under the same names.
template <class T>
Describe<T>& describe_collider(Describe<T>& d) {
    // A density of zero or less is accepted here, but fixture_def replaces it with 1.
    return d.field("isTrigger", &Collider::is_trigger)
        .help("touches nothing and tells its behaviours when something enters it (a door, a sword's reach)")
        .field("offset", &Collider::offset)
        .help("its centre, from the object's place, turning and scaling with it", "units")
        .field("friction", &Collider::friction)
        .help("how much a body sliding on it is held back: 0 none (a wall a walker slides along)")
        .field("density", &Collider::density)
        .help("its mass per unit of area: a heavy body is hardly shoved", "mass/units²")
        .on_change(&PhysicsSystem::remake);
}
}  // namespace

void BoxShape::describe(Describe<BoxShape>& d) {
    describe_collider(d)
        .about("A box that collides, or with isTrigger only tells when something enters it")
        .field("size", &BoxShape::size)
        .help("its width and height, times the object's scale", "units");
}

void CircleShape::describe(Describe<CircleShape>& d) {
    describe_collider(d)
        .about("A circle that collides, or with isTrigger only tells when something enters it")
        .field("radius", &CircleShape::radius)
        .help("its radius, times the larger of the object's scales", "units");
}

void register_physics_types() {
    Registry::types().add<Body>();
    Registry::types().add<BoxShape>();
    Registry::types().add<CircleShape>();
}

}  // namespace ek

// Body and collider components: their Box2D bodies and fixtures follow the lifecycle.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_system.h"

namespace ek {

namespace {
b2Vec2 to_b2(Vec2 v) { return {v.x, v.y}; }

Vec2 rotate(Vec2 v, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

b2BodyType to_b2(BodyType t) {
    switch (t) {
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// The nearest Body on `o` or above it.
Body* body_above(Object& o) {
    for (Object* a = &o; a; a = a->parent())
        if (auto* b = a->find_ptr<Body>()) return b;
    return nullptr;
}
}  // namespace

// --- Body ---

Vec2 Body::velocity() const {
    if (!body_) return velocity_;
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Body::set_velocity(Vec2 v) {
    velocity_ = v;
    if (body_) body_->SetLinearVelocity(to_b2(v));
}

void Body::add_impulse(Vec2 impulse) {
    if (body_) {
        body_->ApplyLinearImpulseToCenter(to_b2(impulse), true);
    } else if (bodyType == BodyType::Dynamic) {
        // No mass yet: count it as a unit mass.
        velocity_ = velocity_ + impulse;
    }
}

void Body::set_simulated(bool on) {
    if (simulated_ == on) return;
    simulated_ = on;
    if (!body_) return;
    b2Body* b = body_;
    bool enable = on && active_and_enabled();
    physics_of(world()).when_unlocked([b, enable] {
        b->SetEnabled(enable);
        if (enable) b->SetAwake(true);
    });
}

void Body::on_enable() {
    PhysicsSystem& p = physics_of(world());
    if (body_) {
        if (simulated_) {
            b2Body* b = body_;
            p.when_unlocked([b] {
                b->SetEnabled(true);
                b->SetAwake(true);
            });
        }
        return;
    }
    Object& o = object();
    b2BodyDef def;
    def.type = to_b2(bodyType);
    Vec3 at = o.position();
    def.position.Set(at.x, at.y);
    def.angle = o.rotation();
    def.gravityScale = gravityScale;
    def.fixedRotation = fixedRotation;
    def.linearVelocity = to_b2(velocity_);
    def.enabled = simulated_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = p.make_body(def);
    if (!body_) return;
    if (bodyType != BodyType::Static) p.track(*this);
    attach_colliders(o, true);
}

// Takes over the live colliders on this object and on children that have no Body of their own.
void Body::attach_colliders(Object& o, bool top) {
    if (!top && o.find_ptr<Body>()) return;
    for (const auto& c : o.components())
        if (auto* col = dynamic_cast<Collider*>(c.get()))
            if (col->active_and_enabled() && col->body_ != this) col->attach(this);
    for (Object* k : o.children()) attach_colliders(*k, false);
}

void Body::on_disable() {
    if (!body_) return;
    b2Body* b = body_;
    physics_of(world()).when_unlocked([b] { b->SetEnabled(false); });
}

void Body::on_destroy() {
    if (!body_) return;
    PhysicsSystem& p = physics_of(world());
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        if (auto* c = reinterpret_cast<Collider*>(f->GetUserData().pointer)) {
            c->fixture_ = nullptr;
            c->body_ = nullptr;
        }
    p.untrack(*this);
    p.destroy_body(body_);
    body_ = nullptr;
}

void Body::on_transform_set() {
    if (!body_) return;
    Object& o = object();
    Vec3 at = o.position();
    b2Body* b = body_;
    b2Vec2 pos(at.x, at.y);
    float angle = o.rotation();
    physics_of(world()).when_unlocked([b, pos, angle] { b->SetTransform(pos, angle); });
}

void Body::describe(Describe<Body>& d) {
    d.enumeration("bodyType", &Body::bodyType, {"dynamic", "kinematic", "static"})
        .field("gravityScale", &Body::gravityScale)
        .field("fixedRotation", &Body::fixedRotation)
        .state("simulated", &Body::simulated_);
}

// --- Collider ---

Ref<Body> Collider::attached_body() const { return Ref<Body>(body_); }

void Collider::on_enable() {
    if (fixture_) return;
    Body* owner = body_above(object());
    if (owner) {
        // A Body not started yet takes this collider over when it starts.
        if (owner->body_) attach(owner);
        return;
    }
    attach(nullptr);
}

void Collider::attach(Body* owner) {
    detach();
    PhysicsSystem& p = physics_of(world());
    Object& o = object();
    Vec2 scale = o.lossy_scale();
    scale = {std::fabs(scale.x), std::fabs(scale.y)};
    Vec2 off{offset.x * scale.x, offset.y * scale.y};
    b2Body* target = nullptr;
    Vec2 centre = off;
    float angle = 0;
    if (owner) {
        target = owner->body_;
        Object& bo = owner->object();
        if (&bo != &o) {
            // Placed where the child sits now, relative to the body's object.
            Vec3 cp = o.position(), bp = bo.position();
            angle = o.rotation() - bo.rotation();
            centre = rotate(Vec2{cp.x - bp.x, cp.y - bp.y}, -bo.rotation()) + rotate(off, angle);
        }
        body_ = owner;
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        Vec3 at = o.position();
        def.position.Set(at.x, at.y);
        def.angle = o.rotation();
        own_body_ = p.make_body(def);
        target = own_body_;
    }
    if (!target) return;
    make_fixture(*target, centre, angle, scale);
}

void Collider::detach() {
    PhysicsSystem& p = physics_of(world());
    if (fixture_ && body_ && body_->body_) {
        b2Body* b = body_->body_;
        b2Fixture* f = fixture_;
        p.when_unlocked([b, f] { b->DestroyFixture(f); });
    }
    fixture_ = nullptr;
    body_ = nullptr;
    if (own_body_) p.destroy_body(own_body_);
    own_body_ = nullptr;
}

void Collider::on_disable() { detach(); }
void Collider::on_destroy() { detach(); }

void Collider::on_transform_set() {
    // A collider of its own moves with its object; one on a Body moves with the body.
    if (!own_body_) return;
    Vec3 at = object().position();
    b2Body* b = own_body_;
    b2Vec2 pos(at.x, at.y);
    float angle = object().rotation();
    physics_of(world()).when_unlocked([b, pos, angle] { b->SetTransform(pos, angle); });
}

namespace {
b2FixtureDef fixture_def(const Collider& c, const b2Shape& shape) {
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;
    fd.isSensor = c.isTrigger;
    fd.friction = c.friction;
    fd.filter.categoryBits = static_cast<uint16>(c.object().layer() & 31);
    fd.filter.maskBits = 0xFFFF;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    return fd;
}
}  // namespace

void BoxShape::make_fixture(b2Body& body, Vec2 centre, float angle, Vec2 scale) {
    b2PolygonShape box;
    float hx = std::max(std::fabs(size.x * scale.x) * 0.5f, b2_linearSlop);
    float hy = std::max(std::fabs(size.y * scale.y) * 0.5f, b2_linearSlop);
    box.SetAsBox(hx, hy, to_b2(centre), angle);
    b2FixtureDef fd = fixture_def(*this, box);
    fixture_ = body.CreateFixture(&fd);
}

void CircleShape::make_fixture(b2Body& body, Vec2 centre, float, Vec2 scale) {
    b2CircleShape circle;
    circle.m_p = to_b2(centre);
    circle.m_radius = std::fabs(radius) * std::max(scale.x, scale.y);
    b2FixtureDef fd = fixture_def(*this, circle);
    fixture_ = body.CreateFixture(&fd);
}

void BoxShape::describe(Describe<BoxShape>& d) {
    d.field("isTrigger", &BoxShape::isTrigger)
        .field("offset", &BoxShape::offset)
        .field("friction", &BoxShape::friction)
        .field("size", &BoxShape::size);
}

void CircleShape::describe(Describe<CircleShape>& d) {
    d.field("isTrigger", &CircleShape::isTrigger)
        .field("offset", &CircleShape::offset)
        .field("friction", &CircleShape::friction)
        .field("radius", &CircleShape::radius);
}

void register_physics_types() {
    Registry::types().add<Body>("Body");
    Registry::types().add<BoxShape>("BoxShape");
    Registry::types().add<CircleShape>("CircleShape");
}

}  // namespace ek

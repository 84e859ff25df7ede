// The physics step, layer filtering, transform sync, trigger dispatch and queries.
//
// Contact rules, all Box2D's own:
// - a contact needs at least one dynamic body: a trigger on a static or kinematic body
//   touches only dynamic bodies, and static/kinematic pairs never touch;
// - two triggers touch each other (body types permitting);
// - on_trigger is raised when a contact with a trigger on either side begins; two solid
//   colliders raise nothing (their collision event is a 3-D one);
// - layers that ignore each other make no contact, triggers included;
// - disabling a collider or its body, switching a body off or destroying it ends its
//   contacts at once; enabling it again while still overlapping begins a new one, so
//   on_trigger comes again at the next step.
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/transform.h"
#include "engine/physics/step_clock.h"
#include "platform/float_chars.h"

namespace ek {

PhysicsSystem::EnginePart(WorldImpl& w) : w_(w), world_(b2Vec2(0.0f, -9.81f)) {
    touch_.fill(0xFFFFFFFFu);
    world_.SetContactListener(this);
    world_.SetContactFilter(this);
    load_layers();
}

// The world tears its objects down, and so their bodies, before its systems go.
PhysicsSystem::~EnginePart() = default;

PhysicsSystem& physics_of(World& w) { return impl_of(w).system<PhysicsSystem>(); }

// --- layers ---

// Layer names and the pairs that never touch come from data/layers.json, read once by the world.
void PhysicsSystem::load_layers() {
    if (!w_.data_dir.empty()) w_.ensure_build_order();  // a world made in code has no data
    for (auto [a, b] : w_.layer_ignore) set_collide(a, b, false);
}

int PhysicsSystem::layer_index(std::string_view name) const { return w_.layer_index(name); }

void PhysicsSystem::set_collide(int a, int b, bool on) {
    if (collide(a, b) == on) return;
    unsigned ua = static_cast<unsigned>(a) & 31u, ub = static_cast<unsigned>(b) & 31u;
    if (on) {
        touch_[ua] |= 1u << ub;
        touch_[ub] |= 1u << ua;
    } else {
        touch_[ua] &= ~(1u << ub);
        touch_[ub] &= ~(1u << ua);
    }
    when_unlocked([this] {
        for (b2Body* body = world_.GetBodyList(); body; body = body->GetNext())
            for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
    });
}

// Each fixture's filter carries its object's layer index in categoryBits (Box2D's own
// 16 bits could not hold 32 layers); the matrix above decides.
bool PhysicsSystem::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    if (!collide(a->GetFilterData().categoryBits, b->GetFilterData().categoryBits)) return false;
    if (world_.GetContactCount() < limits_.contacts) return true;
    // Box2D asks again while the two still overlap and move: the contact comes once there is room.
    if (!told_contact_budget_) {
        told_contact_budget_ = true;
        w_.log.error("physics: more than " + std::to_string(limits_.contacts) +
                     " contacts at once; new ones wait until others end");
    }
    return false;
}

// --- bodies ---

namespace {
b2BodyType to_b2(BodyType t) {
    switch (t) {
        case BodyType::kinematic: return b2_kinematicBody;
        case BodyType::static_: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// The nearest Body on `o` or above it.
Body* body_above(const Object& o) {
    for (const Object* a = &o; a; a = WorldImpl::parent_of(*a))
        if (auto* b = component_of<Body>(*a)) return b;
    return nullptr;
}

template <class T>
std::uint32_t keep(std::vector<T*>& table, std::vector<std::uint32_t>& free, T* p) {
    if (!free.empty()) {
        std::uint32_t h = free.back();
        free.pop_back();
        table[h] = p;
        return h;
    }
    table.push_back(p);
    return static_cast<std::uint32_t>(table.size() - 1);
}

template <class T>
void let_go(std::vector<T*>& table, std::vector<std::uint32_t>& free, std::uint32_t& h) {
    if (!h) return;
    table[h] = nullptr;
    free.push_back(h);
    h = 0;
}
}  // namespace

b2Body* PhysicsSystem::new_b2_body(const b2BodyDef& def, const Object& o) {
    // Nothing of ours runs inside the step, so the world is open whenever a component starts.
    if (world_.IsLocked()) {
        w_.log.error("physics: a body was made while the world stepped");
        return nullptr;
    }
    if (!(std::fabs(def.position.x) <= kMaxPosition && std::fabs(def.position.y) <= kMaxPosition) ||
        !std::isfinite(def.angle)) {
        w_.log.error("physics: object '" + o.path() + "' stands beyond the world's edge (" +
                     std::to_string(def.position.x) + ", " + std::to_string(def.position.y) + "); it gets no body");
        return nullptr;
    }
    return world_.CreateBody(&def);
}

void PhysicsSystem::make_body(Body& b) {
    Object& o = b.object();
    if (body_count() >= limits_.bodies) {
        refuse(too_many_bodies, "physics: object '" + o.path() + "' would pass the " + std::to_string(limits_.bodies) +
                                    " bodies the physics keeps at once; it gets no body");
        return;
    }
    b2BodyDef def;
    def.type = to_b2(b.body_type);
    Vec3 at = o.position();
    def.position.Set(at.x, at.y);
    def.angle = o.rotation();
    def.gravityScale = b.fixed_y ? 0 : b.gravity_scale;
    def.fixedRotation = b.fixed_rotation;
    def.linearVelocity.Set(b.velocity_.x, b.fixed_y ? 0 : b.velocity_.y);
    def.enabled = b.simulated_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&b);
    b2Body* made = new_b2_body(def, o);
    if (!made) return;
    b.handle_ = keep(bodies_, free_bodies_, made);
    b.physics_ = this;
    place_at(b, {at.x, at.y}, def.angle);
    if (b.body_type != BodyType::static_) track(b);
    if (b.fixed_y && b.body_type != BodyType::static_) fixed_y_.push_back(&b);
    attach_colliders(b, o, true);
}

void PhysicsSystem::remake(Component& c) {
    PhysicsSystem& p = impl_of(c.world()).system<PhysicsSystem>();
    if (auto* b = dynamic_cast<Body*>(&c)) {
        if (!b->handle_) return;  // made from its fields when it starts
        b->velocity_ = b->body_type == BodyType::static_ ? Vec2{} : b->velocity();  // a static one stands
        p.destroy_body(*b);
        if (b->active_and_enabled()) p.make_body(*b);  // its colliders hang on it again
    } else if (auto* col = dynamic_cast<Collider*>(&c); col && col->active_and_enabled()) {
        p.attach(*col);  // lets go of its old fixture first
    }
}

// Takes over the live colliders on this object and on children that have no Body of their own.
void PhysicsSystem::attach_colliders(Body& owner, Object& o, bool top) {
    if (!top && component_of<Body>(o)) return;
    for (const auto& c : WorldImpl::components(o))
        if (auto* col = dynamic_cast<Collider*>(c.get()))
            if (col->active_and_enabled() && col->body_ != &owner) attach_to(*col, &owner);
    for (Object* k : WorldImpl::children_of(o)) attach_colliders(owner, *k, false);
}

void PhysicsSystem::destroy_body(Body& b) {
    b2Body* body = bodies_[b.handle_];
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (auto* c = reinterpret_cast<Collider*>(f->GetUserData().pointer)) {
            let_go(fixtures_, free_fixtures_, c->fixture_);
            c->body_ = nullptr;
        }
    untrack(b);
    fixed_y_.erase(std::remove(fixed_y_.begin(), fixed_y_.end(), &b), fixed_y_.end());
    let_go(bodies_, free_bodies_, b.handle_);
    when_unlocked([this, body] { world_.DestroyBody(body); });
}

void PhysicsSystem::switch_body(std::uint32_t handle, bool on) {
    b2Body* body = bodies_[handle];
    when_unlocked([body, on] {
        body->SetEnabled(on);
        if (on) body->SetAwake(true);
    });
}

void PhysicsSystem::place_at(Body& b, Vec2 p, float angle) {
    b.step_from_ = b.step_to_ = p;
    b.turn_from_ = b.turn_to_ = angle;
}

bool PhysicsSystem::move_body(std::uint32_t handle, const Object& o) {
    Vec3 at = o.position();
    float angle = o.rotation();
    if (!(std::fabs(at.x) <= kMaxPosition && std::fabs(at.y) <= kMaxPosition) || !std::isfinite(angle)) {
        w_.log.error("physics: object '" + o.path() + "' was moved beyond the world's edge; its body stays where it was");
        return false;
    }
    b2Body* body = bodies_[handle];
    when_unlocked([body, at, angle] { body->SetTransform({at.x, at.y}, angle); });
    return true;
}

void PhysicsSystem::move_body(Body& b) {
    // Placed by code: drawn at its new place at once, not slid there from the old one.
    if (move_body(b.handle_, b.object())) place_at(b, b.object().position().xy(), b.object().rotation());
}

void PhysicsSystem::attach(Collider& c) {
    if (Body* owner = body_above(c.object())) {
        if (owner->handle_) attach_to(c, owner);
        return;
    }
    attach_to(c, nullptr);
}

namespace {
// The collider's outline as Box2D's shape, at `centre` on its body and turned by `angle`.
const b2Shape* b2_shape(const Collider::Outline& shape, Vec2 centre, float angle, b2PolygonShape& box,
                        b2CircleShape& circle) {
    if (shape.circle) {
        circle.m_p.Set(centre.x, centre.y);
        circle.m_radius = shape.radius;
        return &circle;
    }
    // Box2D keeps a skin of b2_polygonRadius around a polygon: inside it, a box of the
    // given size touches other boxes where it is drawn (a knight's feet on the grass).
    const float skin = b2_polygonRadius;
    box.SetAsBox(std::max(shape.half.x - skin, b2_linearSlop), std::max(shape.half.y - skin, b2_linearSlop),
                 {centre.x, centre.y}, angle);
    return &box;
}

// The fixture of `c`'s own settings, on its object's layer.
b2FixtureDef fixture_def(const Collider& c, const b2Shape* shape) {
    b2FixtureDef fd;
    fd.shape = shape;
    fd.density = c.density > 0 ? c.density : 1.0f;
    fd.isSensor = c.is_trigger;
    fd.friction = c.friction;
    fd.filter.categoryBits = static_cast<uint16>(c.object().layer() & 31);
    fd.filter.maskBits = 0xFFFF;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    return fd;
}
}  // namespace

// A collider gets its fixture in steps: whether the physics takes one of its size at all,
// where it sits on its body, whether it would pile up on others there, and the body it
// goes on (its owner's, or a static one of its own). Until then it is left out.
void PhysicsSystem::attach_to(Collider& c, Body* owner) {
    detach(c);
    Vec2 scale = c.object().lossy_scale();
    scale = {std::fabs(scale.x), std::fabs(scale.y)};
    const Vec2 off{c.offset.x * scale.x, c.offset.y * scale.y};
    const Collider::Outline shape = c.outline(scale);
    c.left_out_ = true;  // until it has its fixture
    if (!takes(c, owner, std::max({std::fabs(off.x), std::fabs(off.y), shape.half.x, shape.half.y, shape.radius})))
        return;
    const FixturePlace at = fixture_place(c, owner, off);
    b2PolygonShape box;
    b2CircleShape circle;
    const b2FixtureDef fd = fixture_def(c, b2_shape(shape, at.centre, at.angle, box, circle));
    if (piles_up(c, owner, *fd.shape, at.body)) return;
    b2Body* target = fixture_body(c, owner, at.body);
    if (!target) return;
    c.fixture_ = keep(fixtures_, free_fixtures_, target->CreateFixture(&fd));
    c.left_out_ = false;
}

bool PhysicsSystem::takes(const Collider& c, const Body* owner, float extent) {
    const Object& o = c.object();
    if (!(extent <= kMaxExtent)) {
        w_.log.error("physics: " + c.type().name + " on '" + o.path() + "' reaches beyond " +
                     std::to_string(static_cast<int>(kMaxExtent)) + " world units (size, radius, offset or scale); it is left out");
        return false;
    }
    if (collider_count() >= limits_.colliders || (!owner && body_count() >= limits_.bodies)) {
        refuse(too_many_colliders, "physics: " + c.type().name + " on '" + o.path() + "' would pass the " +
                                       std::to_string(owner ? limits_.colliders : limits_.bodies) + " " +
                                       (owner ? "colliders" : "bodies") + " the physics keeps at once; it is left out");
        return false;
    }
    return true;
}

PhysicsSystem::FixturePlace PhysicsSystem::fixture_place(const Collider& c, const Body* owner, Vec2 off) const {
    const Object& o = c.object();
    FixturePlace at{off, 0, {}};
    if (!owner) {
        const Vec3 p = o.position();
        at.body.Set({p.x, p.y}, o.rotation());
        return at;
    }
    const Object& bo = owner->object();
    if (&bo != &o) {
        // Placed where the child sits now, relative to the body's object.
        at.angle = o.rotation() - bo.rotation();
        at.centre = unturned_offset(bo, o.position().xy()) + rotate(off, at.angle);
    }
    at.body = bodies_[owner->handle_]->GetTransform();
    return at;
}

bool PhysicsSystem::piles_up(const Collider& c, const Body* owner, const b2Shape& shape, const b2Transform& body) {
    b2AABB bounds;
    shape.ComputeAABB(&bounds, body, 0);
    const bool dynamic = owner && owner->body_type == BodyType::dynamic;
    const std::size_t n = overlapping(bounds, dynamic, limits_.pile);
    if (n < limits_.pile) return false;
    const Vec3 at = c.object().position();
    refuse(piled, "physics: " + c.type().name + " on '" + c.object().path() + "' would overlap " + std::to_string(n) +
                      " colliders or more at one spot (" + float_text(at.x) + ", " + float_text(at.y) +
                      "); it is left out");
    return true;
}

b2Body* PhysicsSystem::fixture_body(Collider& c, Body* owner, const b2Transform& at) {
    if (owner) {
        c.body_ = owner;
        return bodies_[owner->handle_];
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = at.p;
    def.angle = c.object().rotation();
    b2Body* own = new_b2_body(def, c.object());
    if (own) c.own_body_ = keep(bodies_, free_bodies_, own);
    return own;
}

void PhysicsSystem::detach(Collider& c) {
    if (c.fixture_ && c.body_ && c.body_->handle_) {
        b2Body* b = bodies_[c.body_->handle_];
        b2Fixture* f = fixtures_[c.fixture_];
        when_unlocked([b, f] { b->DestroyFixture(f); });
    }
    let_go(fixtures_, free_fixtures_, c.fixture_);
    c.body_ = nullptr;
    if (c.own_body_) {
        b2Body* own = bodies_[c.own_body_];
        when_unlocked([this, own] { world_.DestroyBody(own); });  // its fixture goes with it
        let_go(bodies_, free_bodies_, c.own_body_);
    }
}

void PhysicsSystem::track(Body& b) {
    if (b.moving_index_ != UINT32_MAX) return;
    b.moving_index_ = static_cast<std::uint32_t>(moving_.size());
    moving_.push_back(&b);
}

void PhysicsSystem::untrack(Body& b) {
    if (b.moving_index_ == UINT32_MAX) return;
    Body* last = moving_.back();
    moving_[b.moving_index_] = last;
    last->moving_index_ = b.moving_index_;
    moving_.pop_back();
    b.moving_index_ = UINT32_MAX;
}

// --- the step ---

void PhysicsSystem::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    if (!fa->IsSensor() && !fb->IsSensor()) return;
    auto* a = reinterpret_cast<Collider*>(fa->GetUserData().pointer);
    auto* b = reinterpret_cast<Collider*>(fb->GetUserData().pointer);
    if (a && b) touches_.push_back({Ref<Collider>(a), Ref<Collider>(b)});
}

void PhysicsSystem::fixed_step(float h) {
    for (Body* b : moving_) {
        b->step_from_ = b->step_to_;
        b->turn_from_ = b->turn_to_;
    }
    {
        const StepWithoutClock unclocked;
        world_.Step(h, velocity_iterations, position_iterations);
    }
    // What a contact gave a body of fixed height does not carry on.
    for (Body* f : fixed_y_) {
        b2Body* b = bodies_[f->handle_];
        if (b->GetLinearVelocity().y != 0) b->SetLinearVelocity({b->GetLinearVelocity().x, 0});
    }
    if (!after_step_.empty()) {
        auto ops = std::move(after_step_);
        after_step_.clear();
        for (auto& op : ops) op();
    }
    sync_transforms();
    if (!touches_.empty()) dispatch();
}

void PhysicsSystem::sync_transforms() {
    for (Body* body : moving_) {
        b2Body* b = bodies_[body->handle_];
        if (!b->IsAwake() || !b->IsEnabled()) continue;
        const b2Transform& xf = b->GetTransform();
        WorldImpl::place_quietly(body->object(), {xf.p.x, xf.p.y}, b->GetAngle());
        body->step_to_ = {xf.p.x, xf.p.y};
        body->turn_to_ = b->GetAngle();
    }
}

// --- drawing between steps ---

float PhysicsSystem::step_fraction() const {
    return std::clamp(static_cast<float>(w_.accumulator / static_cast<double>(World::fixed_delta)), 0.0f, 1.0f);
}

PhysicsSystem::Place PhysicsSystem::drawn_place(const Object& o) const {
    Place at{o.position().xy(), o.rotation()};
    const Body* b = body_above(o);
    if (!b || b->moving_index_ == UINT32_MAX || (b->step_from_ == b->step_to_ && b->turn_from_ == b->turn_to_)) return at;
    const float t = step_fraction();
    const Vec2 p = b->step_from_ + (b->step_to_ - b->step_from_) * t;
    const float turn = (b->turn_from_ + (b->turn_to_ - b->turn_from_) * t) - b->turn_to_;
    // What hangs under the body turns with it about the body's own place.
    at.position = p + (turn == 0 ? at.position - b->step_to_ : rotate(at.position - b->step_to_, turn));
    at.rotation += turn;
    return at;
}

void PhysicsSystem::dispatch() {
    dispatching_.swap(touches_);
    for (const Touch& t : dispatching_) {
        Collider* a = t.a.get();
        Collider* b = t.b.get();
        auto alive = [](Collider* c) { return c && c->active_and_enabled() && !c->object().destroying(); };
        // An object destroyed or a collider disabled by an earlier callback hears no more.
        if (!alive(a) || !alive(b)) continue;
        deliver(*a, *b);
        // The first side may have destroyed itself: the second still hears of it.
        a = t.a.get();
        b = t.b.get();
        if (a && b && alive(b)) deliver(*b, *a);
    }
    dispatching_.clear();
}

void PhysicsSystem::deliver(Collider& self, Collider& other) {
    Ref<Collider> me(&self), them(&other);
    Object& o = self.object();
    // By index: a callback may add components.
    for (std::size_t i = 0; i < WorldImpl::components(o).size(); ++i) {
        Component* c = WorldImpl::components(o)[i].get();
        if (!c->type().is_behaviour || !c->active_and_enabled()) continue;
        auto* b = static_cast<Behaviour*>(c);
        w_.ensure_started(*b);
        Collider* other_now = them.get();
        if (!other_now || !me.get()) return;  // removed outright by a callback
        if (!b->active_and_enabled()) continue;
        w_.guarded(*b, "on_trigger", [&] { b->on_trigger(*other_now); });
    }
}

void PhysicsSystem::scene_unloading() {
    touches_.clear();
    told_contact_budget_ = false;
}

// --- what the physics refuses ---

std::size_t PhysicsSystem::overlapping(const b2AABB& box, bool dynamic, std::size_t limit) {
    struct Count : b2QueryCallback {
        bool dynamic = false;
        std::size_t n = 0, limit = 0;
        bool ReportFixture(b2Fixture* f) override {
            if (dynamic || f->GetBody()->GetType() == b2_dynamicBody) ++n;
            return n < limit;  // enough is known
        }
    } q;
    q.dynamic = dynamic;
    q.limit = limit;
    world_.QueryAABB(&q, box);
    return q.n;
}

void PhysicsSystem::refuse(Refusal kind, const std::string& line) {
    if (refused_[kind]++ == 0) w_.log.error(line);
}

void PhysicsSystem::tell_refused() {
    for (int k = 0; k < refusal_kinds; ++k) {
        const std::size_t more = std::exchange(refused_[static_cast<std::size_t>(k)], 0);
        if (more <= 1) continue;
        const std::string n = std::to_string(more - 1);
        switch (k) {
            case too_many_bodies:
                w_.log.error("physics: " + n + " more objects got no body (more than " + std::to_string(limits_.bodies) +
                             " bodies at once)");
                break;
            case too_many_colliders:
                w_.log.error("physics: " + n + " more colliders were left out (more than " +
                             std::to_string(limits_.colliders) + " colliders or " + std::to_string(limits_.bodies) +
                             " bodies at once)");
                break;
            default:
                w_.log.error("physics: " + n + " more colliders were left out (" + std::to_string(limits_.pile) +
                             " or more others at one spot)");
                break;
        }
    }
}

void PhysicsSystem::begin_frame(float) { tell_refused(); }

void PhysicsSystem::make_for_check(Object& root) {
    // Active as a load would make it, without any callback: only the physics' own
    // components take part, and the tree is thrown away after the check.
    auto walk = [&](auto& self, Object& o) -> void {
        if (!o.active_self() || o.is_template()) return;
        WorldImpl::mark_active_for_check(o);
        for (const auto& c : WorldImpl::components(o)) {
            if (!c->enabled()) continue;
            if (auto* b = dynamic_cast<Body*>(c.get()); b && !b->handle_) make_body(*b);
        }
        for (const auto& c : WorldImpl::components(o))
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->enabled() && !col->fixture_) attach(*col);
        for (Object* k : WorldImpl::children_of(o)) self(self, *k);
    };
    walk(walk, root);
    tell_refused();
}

// --- queries ---

void PhysicsSystem::overlap_circle(Vec2 centre, float radius, std::uint32_t mask, std::vector<Ref<Collider>>& out) {
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*>& found;
        std::uint32_t mask = 0;
        explicit Query(std::vector<b2Fixture*>& into) : found(into) {}
        bool ReportFixture(b2Fixture* f) override {
            if ((mask >> (f->GetFilterData().categoryBits & 31)) & 1u) found.push_back(f);
            return true;
        }
    } q(queried_);
    q.mask = mask;
    q.found.clear();
    out.clear();
    if (radius < 0) return;
    b2AABB box;
    box.lowerBound.Set(centre.x - radius, centre.y - radius);
    box.upperBound.Set(centre.x + radius, centre.y + radius);
    world_.QueryAABB(&q, box);
    b2Transform at;
    at.Set(b2Vec2(centre.x, centre.y), 0.0f);
    // Boxes are made a skin smaller than drawn (see attach_to), so with Box2D's skin
    // around them their outline is the drawn one: the probe is the circle itself.
    b2CircleShape probe;
    probe.m_radius = radius;
    for (b2Fixture* f : q.found) {
        const b2Shape* shape = f->GetShape();
        bool hit = false;
        for (int32 child = 0; child < shape->GetChildCount() && !hit; ++child)
            hit = b2TestOverlap(&probe, 0, shape, child, at, f->GetBody()->GetTransform());
        if (hit)
            if (auto* c = reinterpret_cast<Collider*>(f->GetUserData().pointer)) out.emplace_back(c);
    }
}

// --- free functions of platform/physics.h ---

std::uint32_t layer_mask(World& w, std::initializer_list<std::string_view> names) {
    PhysicsSystem& p = physics_of(w);
    std::uint32_t bits = 0;
    for (std::string_view n : names) {
        int i = p.layer_index(n);
        if (i < 0) w.log().error("layer_mask: no layer '" + std::string(n) + "'");
        else bits |= 1u << i;
    }
    return bits;
}

void ignore_layer_collision(World& w, int a, int b, bool ignore) { physics_of(w).set_collide(a, b, !ignore); }

bool layers_collide(World& w, int a, int b) { return physics_of(w).collide(a, b); }

std::vector<Ref<Collider>> overlap_circle(World& w, Vec2 centre, float radius, std::uint32_t mask) {
    std::vector<Ref<Collider>> found;
    physics_of(w).overlap_circle(centre, radius, mask, found);
    return found;
}

void overlap_circle(World& w, Vec2 centre, float radius, std::uint32_t mask, std::vector<Ref<Collider>>& found) {
    physics_of(w).overlap_circle(centre, radius, mask, found);
}

}  // namespace ek

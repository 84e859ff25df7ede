#pragma once
// The Box2D world behind platform/physics.h: steps it in the fixed step, copies moving
// bodies back into their objects and hands trigger contacts to behaviours after the step.
#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world_impl.h"
#include "platform/physics.h"

namespace ek {

template <>
struct EnginePart<Body>;
using PhysicsSystem = EnginePart<Body>;

template <>
struct EnginePart<Body> final : public Subsystem, private b2ContactListener, private b2ContactFilter {
public:
    explicit EnginePart(WorldImpl& w);
    ~EnginePart() override;

    int order() const override { return 30; }
    void fixed_step(float h) override;
    void scene_unloading() override;

    static constexpr int velocity_iterations = 8;
    static constexpr int position_iterations = 3;

    b2World& box2d() { return world_; }
    WorldImpl& impl() { return w_; }

    // Box2D refuses changes while it steps; these run at once or right after the step
    // (only then is the change kept, on the heap).
    template <class F>
    void when_unlocked(F&& fn) {
        if (world_.IsLocked()) after_step_.emplace_back(std::forward<F>(fn));
        else fn();
    }

    // The components' side: each Body and Collider holds a handle into these tables.
    b2Body* body(std::uint32_t handle) const { return bodies_[handle]; }
    void make_body(Body& b);
    void destroy_body(Body& b);
    void switch_body(std::uint32_t handle, bool on);
    // To where the object is now; false (and an error line) when that is past the world's edge.
    bool move_body(std::uint32_t handle, const Object& o);
    void move_body(Body& b);  // code placed its object
    // Hangs the collider on the nearest started Body at or above its object, or on a
    // static body of its own when there is none; a Body not started yet takes its
    // colliders over when it starts.
    void attach(Collider& c);
    void detach(Collider& c);
    // A body's or a collider's fields written while it runs (the workbench): it is made
    // anew from them, moving as it moved.
    static void remake(Component& c);

    // Largest half extent or radius of a collider, and farthest position, in world units:
    // beyond them Box2D's arithmetic breaks down.
    static constexpr float kMaxExtent = 1e5f;
    static constexpr float kMaxPosition = 1e6f;
    // The work a scene can ask of the physics. Bodies and colliders at once: past these a
    // new one is left out. A pile: a new collider whose box would overlap this many others
    // (where a contact could come of it) is left out, since every pair of a pile is a
    // contact and its cost grows with the square of its size. Contacts at once: past the
    // budget a new contact waits until others end, so no step does more than this.
    static constexpr std::size_t kMaxBodies = 2048;
    static constexpr std::size_t kMaxColliders = 2048;
    static constexpr std::size_t kMaxPile = 64;
    static constexpr std::int32_t kMaxContacts = 4096;
    // The bounds a world keeps: those above for whatever data builds. Code that builds a
    // world of its own (the benchmarks' swarm of 5,000) may set others before its bodies
    // are made; nothing in a data file reaches them.
    struct Limits {
        std::size_t bodies = kMaxBodies;
        std::size_t colliders = kMaxColliders;
        std::size_t pile = kMaxPile;
        std::int32_t contacts = kMaxContacts;
    };
    const Limits& limits() const { return limits_; }
    void set_limits(const Limits& l) { limits_ = l; }

    std::size_t body_count() const { return bodies_.size() - 1 - free_bodies_.size(); }
    std::size_t collider_count() const { return fixtures_.size() - 1 - free_fixtures_.size(); }
    // Makes the bodies and colliders of a tree that was built but not started (a scene
    // checked before it is loaded again), so that what the physics would refuse of it is
    // said now. Nothing else of the tree starts.
    void make_for_check(Object& root);
    // Says how many more were left out than the first refusal of each kind named.
    void tell_refused();

    int layer_index(std::string_view name) const;
    bool collide(int a, int b) const {
        return (touch_[static_cast<unsigned>(a) & 31u] >> (static_cast<unsigned>(b) & 31u)) & 1u;
    }
    void set_collide(int a, int b, bool on);

    void overlap_circle(Vec2 centre, float radius, std::uint32_t mask, std::vector<Ref<Collider>>& out);

    // Drawing between fixed steps: how far this frame is past the last step, in steps
    // (0 to 1), and where an object is drawn at that time. A moving body is drawn that far
    // from its place at the step before the last towards its place at the last one, and
    // whatever hangs under it goes with it; the rest is drawn where it is. The objects
    // themselves stay where the last step left them.
    struct Place {
        Vec2 position;
        float rotation = 0;
    };
    float step_fraction() const;
    Place drawn_place(const Object& o) const;

private:
    void BeginContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void load_layers();
    void track(Body& b);
    void untrack(Body& b);
    b2Body* new_b2_body(const b2BodyDef& def, const Object& o);
    void attach_colliders(Body& owner, Object& o, bool top);
    void attach_to(Collider& c, Body* owner);
    // The steps of attach_to, each refusal told in the log.
    struct FixturePlace {
        Vec2 centre;       // on the body, from its origin
        float angle;       // turned from the body
        b2Transform body;  // where the body stands
    };
    bool takes(const Collider& c, const Body* owner, float extent);
    FixturePlace fixture_place(const Collider& c, const Body* owner, Vec2 off) const;
    bool piles_up(const Collider& c, const Body* owner, const b2Shape& shape, const b2Transform& body);
    b2Body* fixture_body(Collider& c, Body* owner, const b2Transform& at);
    void sync_transforms();
    static void place_at(Body& b, Vec2 p, float angle);
    void dispatch();
    void deliver(Collider& self, Collider& other);
    void begin_frame(float unscaled_dt) override;
    // Kinds of refusal, each named by its first case and counted after it.
    enum Refusal { too_many_bodies, too_many_colliders, piled, refusal_kinds };
    void refuse(Refusal kind, const std::string& line);
    // How many colliders already there the box touches and could make a contact with (a
    // pair of bodies that are not both static or kinematic), up to `limit`.
    std::size_t overlapping(const b2AABB& box, bool dynamic, std::size_t limit);

    struct Touch {
        Ref<Collider> a, b;
    };

    WorldImpl& w_;
    b2World world_;
    std::array<std::uint32_t, 32> touch_{};  // per layer, the layers it touches
    std::vector<Touch> touches_;      // recorded during the step
    std::vector<Touch> dispatching_;  // being handed out
    std::vector<b2Fixture*> queried_;  // an overlap query's boxes, kept for their room
    std::vector<Body*> moving_;       // dynamic and kinematic bodies
    std::vector<Body*> fixed_y_;      // moving bodies of fixed height
    std::vector<std::function<void()>> after_step_;
    std::vector<b2Body*> bodies_{nullptr};  // by handle; 0 is no body
    std::vector<std::uint32_t> free_bodies_;
    std::vector<b2Fixture*> fixtures_{nullptr};
    std::vector<std::uint32_t> free_fixtures_;
    std::array<std::size_t, refusal_kinds> refused_{};  // since the last tell_refused
    bool told_contact_budget_ = false;                  // once a scene
    Limits limits_;
};

PhysicsSystem& physics_of(World& w);
void register_physics_types();

}  // namespace ek

#pragma once
// The Box2D world behind platform/physics.h: steps it in the fixed step, copies moving
// bodies back into their objects and hands trigger contacts to behaviours after the step.
#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world_impl.h"
#include "platform/physics.h"

namespace ek {

class PhysicsSystem final : public Subsystem, private b2ContactListener, private b2ContactFilter {
public:
    explicit PhysicsSystem(WorldImpl& w);
    ~PhysicsSystem() override;

    int order() const override { return 30; }
    void fixed_step(float h) override;
    void scene_unloading() override;

    static constexpr int velocity_iterations = 8;
    static constexpr int position_iterations = 3;

    b2World& box2d() { return world_; }
    WorldImpl& impl() { return w_; }

    // Box2D refuses changes while it steps; these run at once or right after the step.
    void when_unlocked(std::function<void()> fn);
    b2Body* make_body(const b2BodyDef& def);
    void destroy_body(b2Body* b);

    void track(Body& b);
    void untrack(Body& b);

    int layer_index(std::string_view name) const;
    bool collide(int a, int b) const {
        return (touch_[static_cast<unsigned>(a) & 31u] >> (static_cast<unsigned>(b) & 31u)) & 1u;
    }
    void set_collide(int a, int b, bool on);

    std::vector<Collider*> overlap_circle(Vec2 centre, float radius, std::uint32_t mask);

private:
    void BeginContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void load_layers();
    void sync_transforms();
    void dispatch();
    void deliver(Collider& self, Collider& other);

    struct Touch {
        Ref<Collider> a, b;
    };

    WorldImpl& w_;
    b2World world_;
    std::array<std::uint32_t, 32> touch_{};  // per layer, the layers it touches
    std::vector<Touch> touches_;      // recorded during the step
    std::vector<Touch> dispatching_;  // being handed out
    std::vector<Body*> moving_;       // dynamic and kinematic bodies
    std::vector<std::function<void()>> after_step_;
};

PhysicsSystem& physics_of(World& w);
void register_physics_types();

}  // namespace ek

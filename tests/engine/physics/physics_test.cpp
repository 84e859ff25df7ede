// Physics: contact rules, trigger dispatch after the step, overlap queries, switching
// bodies off and on, and moving bodies from code.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics_system.h"
#include "platform/physics.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

std::vector<std::string>& heard() {
    static std::vector<std::string> lines;
    return lines;
}

enum class OnTrigger { Nothing, Destroy, DestroyNow, DisableCollider, Deactivate };

// Notes "me<-other" for each trigger; may then do something to every other listed victim.
class TriggerNote : public Behaviour {
public:
    OnTrigger action = OnTrigger::Nothing;
    std::vector<Ref<Object>> victims;
    int transforms_set = 0;

    TriggerNote() { listen_to_transform(); }
    void on_transform_set() override { ++transforms_set; }
    void on_trigger(Collider& other) override {
        heard().push_back(object().name() + "<-" + other.object().name());
        for (auto& v : victims) {
            if (!v || v.get() == &other.object()) continue;
            switch (action) {
                case OnTrigger::Destroy: world().destroy(*v); break;
                case OnTrigger::DestroyNow: world().destroy_now(*v); break;
                case OnTrigger::DisableCollider: v->get<CircleShape>().set_enabled(false); break;
                case OnTrigger::Deactivate: v->set_active(false); break;
                case OnTrigger::Nothing: break;
            }
        }
    }
    EK_TYPE(TriggerNote) {}
};

class PhysicsTest : public WorldTest {
protected:
    static constexpr float h = World::fixed_delta;  // one frame of this length is one physics step

    PhysicsTest() {
        static bool registered = false;
        if (!registered) Registry::types().add<TriggerNote>();
        registered = true;
        heard().clear();
    }
    void steps(int n) { frames(n, h); }

    // An object with an optional Body and a circle collider.
    Object& thing(const std::string& name, Vec2 at, std::optional<BodyType> type, bool trigger, float radius = 0.5f,
                  const char* layer = "Default") {
        Object& o = world.create_object(name, at);
        o.set_active(false);
        o.set_layer(layer_index(layer));
        if (type) {
            auto& b = o.add<Body>();
            b.body_type = *type;
            b.gravity_scale = 0;
        }
        auto& c = o.add<CircleShape>();
        c.radius = radius;
        c.is_trigger = trigger;
        o.add<TriggerNote>();
        o.set_active(true);
        return o;
    }
    int layer_index(const std::string& name) {
        std::uint32_t m = layer_mask(world, {name});
        for (int i = 0; i < 32; ++i)
            if (m == (1u << i)) return i;
        return 0;
    }
    std::vector<std::string> names(const std::vector<Ref<Collider>>& found) {
        std::vector<std::string> out;
        for (const Ref<Collider>& c : found) out.push_back(c->object().name());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> take() { return std::exchange(heard(), {}); }
};

using Lines = std::vector<std::string>;
using std::nullopt;

// Box2D's rules decide which pairs touch; switching a side off ends its contact and
// switching it on again begins a new one.
TEST_F(PhysicsTest, ContactRules) {
    enum class Then { Nothing, DisableCollider, DisableBody, SwitchOff };
    struct Case {
        const char* what;
        std::optional<BodyType> a;  // none: a collider without a Body
        bool a_trigger;
        const char* a_layer;
        std::optional<BodyType> b;
        bool b_trigger;
        const char* b_layer;
        Then then;
        bool touch;
    };
    const BodyType D = BodyType::dynamic, K = BodyType::kinematic, S = BodyType::static_;
    const Case cases[] = {
        {"dynamic trigger, static solid", D, true, "Default", S, false, "Default", Then::Nothing, true},
        {"static trigger, dynamic solid", S, true, "Default", D, false, "Default", Then::Nothing, true},
        {"trigger without a body, dynamic", nullopt, true, "Default", D, false, "Default", Then::Nothing, true},
        {"kinematic trigger, dynamic solid", K, true, "Default", D, false, "Default", Then::Nothing, true},
        {"static trigger, kinematic solid", S, true, "Default", K, false, "Default", Then::Nothing, false},
        {"kinematic trigger, kinematic trigger", K, true, "Default", K, true, "Default", Then::Nothing, false},
        {"static trigger, no body", S, true, "Default", nullopt, false, "Default", Then::Nothing, false},
        {"two dynamic triggers", D, true, "Default", D, true, "Default", Then::Nothing, true},
        {"two dynamic solids", D, false, "Default", D, false, "Default", Then::Nothing, false},
        {"enemy trigger, enemy (ignored layers)", D, true, "Enemy", D, false, "Enemy", Then::Nothing, false},
        {"enemy trigger, player", D, true, "Enemy", D, false, "Player", Then::Nothing, true},
        {"collider off and on again", D, true, "Default", S, false, "Default", Then::DisableCollider, true},
        {"body off and on again", D, true, "Default", D, false, "Default", Then::DisableBody, true},
        {"body switched off and on again", D, true, "Default", D, false, "Default", Then::SwitchOff, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object& a = thing("A", {0, 0}, c.a, c.a_trigger, 0.5f, c.a_layer);
        Object& b = thing("B", {0.3f, 0}, c.b, c.b_trigger, 0.5f, c.b_layer);
        steps(2);
        Lines once = c.touch ? Lines{"A<-B", "B<-A"} : Lines{};
        Lines got = take();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, once);

        if (c.then != Then::Nothing) {
            auto toggle = [&](bool on) {
                if (c.then == Then::DisableCollider) a.get<CircleShape>().set_enabled(on);
                if (c.then == Then::DisableBody) b.get<Body>().set_enabled(on);
                if (c.then == Then::SwitchOff) b.get<Body>().set_simulated(on);
            };
            toggle(false);
            steps(2);
            EXPECT_EQ(take(), Lines{}) << "switched off";
            toggle(true);
            steps(2);
            got = take();
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, once) << "switched on again";
        }
        world.destroy_now(a);
        world.destroy_now(b);
        frames(1, 0);
    }
}

// Callbacks run after the step, in a world that may be changed freely; whatever an earlier
// callback destroyed or switched off hears nothing more in the same dispatch.
TEST_F(PhysicsTest, DispatchAfterTheStepSkipsWhatCallbacksRemoved) {
    const OnTrigger actions[] = {OnTrigger::Destroy, OnTrigger::DestroyNow, OnTrigger::DisableCollider,
                                 OnTrigger::Deactivate};
    for (OnTrigger act : actions) {
        SCOPED_TRACE(static_cast<int>(act));
        Object& knight = thing("Knight", {0, 0}, BodyType::dynamic, false, 0.5f, "Player");
        std::vector<Ref<Object>> enemies;
        const char* enemy_names[] = {"E0", "E1", "E2"};
        for (int i = 0; i < 3; ++i)
            enemies.emplace_back(
                thing(enemy_names[i], {0.2f * float(i - 1), 0.1f}, BodyType::dynamic, true, 0.5f, "Enemy"));
        auto& note = knight.get<TriggerNote>();
        note.action = act;
        note.victims = enemies;
        steps(1);
        Lines got = take();
        // One enemy and the knight hear of their contact; the knight's callback removed the rest.
        ASSERT_EQ(got.size(), 2u);
        std::sort(got.begin(), got.end());
        std::string enemy = got[0].substr(0, 2);
        EXPECT_EQ(got[0], enemy + "<-Knight");
        EXPECT_EQ(got[1], "Knight<-" + enemy);
        steps(2);
        EXPECT_EQ(take(), Lines{}) << "no new contacts after the removals";
        world.destroy_now(knight);
        for (auto& e : enemies)
            if (e) world.destroy_now(*e);
        frames(1, 0);
    }
}

TEST_F(PhysicsTest, OverlapCircle) {
    thing("Ball", {2, 0}, nullopt, false, 0.5f);  // nearest point at x = 1.5
    Object& crate = world.create_object("Crate", Vec3{-2, 0});
    crate.add<BoxShape>();  // 1 x 1: nearest edge at x = -1.5
    Object& pair = thing("Pair", {0, 3}, BodyType::dynamic, true, 0.5f, "Enemy");
    pair.add<BoxShape>();  // a second collider on the same object
    Object& off = thing("Off", {0, -3}, BodyType::dynamic, false);
    off.get<CircleShape>().set_enabled(false);

    struct Case {
        Vec2 centre;
        float radius;
        std::uint32_t mask;
        Lines found;
    };
    const std::uint32_t enemy = layer_mask(world, {"Enemy"});
    const Case cases[] = {
        {{0, 0}, 1.499f, all_layers, {}},
        {{0, 0}, 1.5f, all_layers, {"Ball", "Crate"}},
        {{0, 0}, 1.501f, all_layers, {"Ball", "Crate"}},
        {{0.5f, 0}, 0.999f, all_layers, {}},
        {{0.5f, 0}, 1.001f, all_layers, {"Ball"}},
        {{-0.5f, 0}, 0.999f, all_layers, {}},
        {{-0.5f, 0}, 1.001f, all_layers, {"Crate"}},
        // Off the corner (-1.5, 0.5), 0.1414 away; Box2D's skin rounds the corner by 0.01,
        // which takes it 0.004 further in.
        {{-1.4f, 0.6f}, 0.140f, all_layers, {}},
        {{-1.4f, 0.6f}, 0.147f, all_layers, {"Crate"}},
        {{0, 3}, 0.1f, all_layers, {"Pair", "Pair"}},
        {{0, 3}, 0.1f, ~enemy, {}},
        {{0, 3}, 0.1f, enemy, {"Pair", "Pair"}},
        {{0, -3}, 1.0f, all_layers, {}},
        {{2, 0}, 0.1f, layer_mask(world, {"Ground", "Boss"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.centre.x) + "," + std::to_string(c.centre.y) + " r " + std::to_string(c.radius));
        EXPECT_EQ(names(overlap_circle(world, c.centre, c.radius, c.mask)), c.found);
    }
    EXPECT_EQ(layer_mask(world, {"Nowhere"}), 0u);
    EXPECT_TRUE(world.log().contains("no layer 'Nowhere'"));
}

TEST_F(PhysicsTest, SwitchedOffBodyHoldsStillAndGoesOn) {
    Object& arrow = thing("Arrow", {0, 0}, BodyType::dynamic, true, 0.25f);
    thing("Target", {1, 0}, BodyType::static_, false, 0.25f);
    Body& body = arrow.get<Body>();
    body.set_velocity({5, 0});
    steps(2);  // 0.2 along
    EXPECT_NEAR(arrow.position().x, 0.2f, 1e-5f);

    body.set_simulated(false);
    steps(10);
    EXPECT_NEAR(arrow.position().x, 0.2f, 1e-5f);
    EXPECT_FALSE(body.simulated());
    EXPECT_EQ(body.velocity(), (Vec2{5, 0}));
    EXPECT_EQ(names(overlap_circle(world, {0.2f, 0}, 0.1f)), Lines{});
    arrow.set_position(Vec3{0.9f, 0});  // onto the target: still no contact while off
    steps(2);
    EXPECT_EQ(take(), Lines{});

    body.set_simulated(true);
    EXPECT_EQ(names(overlap_circle(world, {0.7f, 0}, 0.02f)), Lines{"Arrow"});
    steps(1);
    EXPECT_NEAR(arrow.position().x, 1.0f, 1e-5f);
    Lines got = take();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Lines{"Arrow<-Target", "Target<-Arrow"}));
}

TEST_F(PhysicsTest, MovesFromCodeAndFromTheStep) {
    Object& hero = thing("Hero", {0, 0}, BodyType::dynamic, false);
    Object& wall = thing("Wall", {5, 0}, nullopt, false);
    hero.set_position(Vec3{-4, 1, 2});
    wall.set_position(Vec3{-8, 0});
    // The bodies are there at once, before any step.
    EXPECT_EQ(names(overlap_circle(world, {-4, 1}, 0.1f)), Lines{"Hero"});
    EXPECT_EQ(names(overlap_circle(world, {-8, 0}, 0.1f)), Lines{"Wall"});
    EXPECT_EQ(names(overlap_circle(world, {5, 0}, 0.1f)), Lines{});

    // The step writes moving bodies back, leaving z alone and raising no on_transform_set.
    auto& note = hero.get<TriggerNote>();
    int set_before = note.transforms_set;
    hero.get<Body>().gravity_scale = 1;  // read when the body is made: still weightless
    hero.get<Body>().set_velocity({1, -2});
    steps(5);
    EXPECT_NEAR(hero.position().x, -3.9f, 1e-5f);
    EXPECT_NEAR(hero.position().y, 0.8f, 1e-5f);
    EXPECT_EQ(hero.position().z, 2.0f);
    EXPECT_EQ(note.transforms_set, set_before);

    // A body under a moved parent: world positions stay right.
    Object& cart = world.create_object("Cart", Vec3{10, 0});
    cart.set_local_scale({2, 2});
    Object& rider = thing("Rider", {12, 0}, BodyType::dynamic, false);
    rider.set_parent(&cart);
    rider.get<Body>().set_velocity({0, 1});
    steps(5);
    EXPECT_NEAR(rider.position().x, 12.0f, 1e-5f);
    EXPECT_NEAR(rider.position().y, 0.1f, 1e-5f);
    EXPECT_NEAR(rider.local_position().y, 0.05f, 1e-5f);
}

// Code that sets a place, a turn or a scale the object already has moves nothing and
// tells no one: a body is not put where it is (a walker sets its facing every step).
TEST_F(PhysicsTest, AValueSetAgainUnchangedTellsNoOne) {
    Object& hero = thing("Hero", {1, 2}, BodyType::dynamic, false);
    auto& note = hero.get<TriggerNote>();
    const int before = note.transforms_set;
    hero.set_position(hero.position());
    hero.set_local_position(hero.local_position());
    hero.set_rotation(hero.rotation());
    hero.set_local_scale(hero.local_scale());
    EXPECT_EQ(note.transforms_set, before);
    hero.set_local_scale({-1, 1});
    hero.set_position(Vec3{3, 2});
    EXPECT_EQ(note.transforms_set, before + 2);
    EXPECT_EQ(names(overlap_circle(world, {3, 2}, 0.1f)), Lines{"Hero"});
}

// A body that keeps its height: nothing of the physics lifts or drops it, code places it.
TEST_F(PhysicsTest, AFixedYBodyMovesOnlySideways) {
    Object& walker = world.create_object("Walker", Vec3{0, 2});
    walker.set_active(false);
    Body& body = walker.add<Body>();
    body.fixed_y = true;  // and gravity on
    walker.add<BoxShape>();
    walker.set_active(true);
    body.set_velocity({3, 4});
    body.add_impulse({0, 50});
    steps(10);
    EXPECT_NEAR(walker.position().x, 0.6f, 1e-5f);
    EXPECT_EQ(walker.position().y, 2);
    EXPECT_EQ(body.velocity(), (Vec2{3, 0}));
    // Placed from code, it stays at the height it was put at.
    walker.set_position(Vec3{-3, 0.5f});
    steps(10);
    EXPECT_NEAR(walker.position().x, -2.4f, 1e-5f);
    EXPECT_EQ(walker.position().y, 0.5f);
}

// A walker whose velocity is set every step keeps all of it only on a frictionless foot.
TEST_F(PhysicsTest, FrictionOfAColliderOnAFloor) {
    for (float friction : {0.0f, 0.2f}) {
        SCOPED_TRACE(friction);
        Object& floor = world.create_object("Floor", Vec3{0, -0.5f});
        floor.set_active(false);  // a collider takes its size when it starts
        floor.add<BoxShape>().size = {40, 1};
        floor.set_active(true);
        Object& walker = world.create_object("Walker", Vec3{0, 0.5f});
        walker.set_active(false);
        walker.add<Body>();
        auto& foot = walker.add<BoxShape>();
        foot.friction = friction;
        walker.set_active(true);
        for (int i = 0; i < 20; ++i) {
            walker.get<Body>().set_velocity({5, walker.get<Body>().velocity().y});
            steps(1);
        }
        if (friction == 0) EXPECT_FLOAT_EQ(walker.get<Body>().velocity().x, 5);
        else EXPECT_LT(walker.get<Body>().velocity().x, 4.99f);
        world.destroy_now(floor);
        world.destroy_now(walker);
    }
}

// Data keeps to the world's bounds; code that builds a world of its own may set them
// wider or narrower, and every refusal names the bound that world keeps.
TEST_F(PhysicsTest, AWorldsBoundsAreSetByCode) {
    struct Case {
        std::size_t bodies;
        int made;
        std::size_t kept;
        Lines errors;
    };
    const Case cases[] = {
        {3000, 3000, 3000, {}},
        {10, 12, 10,
         {"physics: object 'B10' would pass the 10 bodies the physics keeps at once; it gets no body",
          "physics: 1 more objects got no body (more than 10 bodies at once)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodies);
        World w;
        w.log().set_echo(false);
        PhysicsSystem& physics = impl_of(w).system<PhysicsSystem>();
        PhysicsSystem::Limits limits;
        limits.bodies = limits.colliders = c.bodies;
        physics.set_limits(limits);
        for (int i = 0; i < c.made; ++i) {
            Object& o = w.create_object("B" + std::to_string(i), Vec3{static_cast<float>(i) * 2, 0});
            o.set_active(false);
            o.add<Body>().gravity_scale = 0;
            o.add<CircleShape>();
            o.set_active(true);
        }
        w.step_frame(h);
        EXPECT_EQ(physics.body_count(), c.kept);
        Lines errors;
        for (const LogLine& l : w.log().recent())
            if (l.level == LogLevel::error) errors.push_back(l.text);
        EXPECT_EQ(errors, c.errors);
    }
    EXPECT_EQ(impl_of(world).system<PhysicsSystem>().limits().bodies, PhysicsSystem::kMaxBodies);
}

TEST_F(PhysicsTest, SceneDataAndLayerMatrix) {
    ASSERT_TRUE(load("PhysicsScene"));
    for (const auto& line : world.log().recent()) EXPECT_NE(line.level, LogLevel::error) << line.text;
    // Floor: a 1 x 1 box scaled (2, -3), offset (1, 0) -> x in [1, 3], y in [-6.5, -3.5].
    const struct {
        Vec2 at;
        bool hit;
    } probes[] = {{{1.05f, -5}, true}, {{0.95f, -5}, false}, {{2.9f, -3.55f}, true}, {{2, -3.4f}, false}, {{2, -6.6f}, false}};
    for (const auto& p : probes)
        EXPECT_EQ(names(overlap_circle(world, p.at, 0.01f)) == Lines{"Floor"}, p.hit) << p.at.x << "," << p.at.y;

    Body& crate = at("Crate").get<Body>();
    EXPECT_EQ(crate.body_type, BodyType::kinematic);
    EXPECT_FALSE(crate.fixed_rotation);
    EXPECT_TRUE(at("Crate").get<CircleShape>().is_trigger);
    EXPECT_EQ(at("Crate").get<CircleShape>().attached_body(), &crate);
    EXPECT_EQ(at("Floor").get<BoxShape>().attached_body(), nullptr);

    const int enemy = at("Grunt").layer();
    EXPECT_FALSE(layers_collide(world, enemy, enemy));
    EXPECT_TRUE(layers_collide(world, enemy, 0));
    // Grunt and Brute overlap as triggers on the Enemy layer: no contact.
    at("Grunt").add<TriggerNote>();
    frames(3, h);
    EXPECT_EQ(take(), Lines{});
    ignore_layer_collision(world, enemy, enemy, false);
    frames(2, h);  // the pair is found in one step and begins in the next
    EXPECT_EQ(take(), Lines{"Grunt<-Brute"});
}

}  // namespace
}  // namespace ek::test

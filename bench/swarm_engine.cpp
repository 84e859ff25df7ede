// The swarm workload written as game code on this engine: a knight, N enemies that chase
// it through their bodies, trigger contacts that trade an enemy for a fresh one.
// usage: swarm_engine N [FRAMES]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "engine/physics/physics_system.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/world.h"

namespace {

using namespace ek;

// Shared by all enemies: each on_trigger hit on the knight adds one, and main prints the total
// after the last frame.
long kills = 0;

class Knight : public Behaviour {
public:
    int health = 100;
    void on_start() override { body_ = object().find<Body>(); }
    // Clears whatever velocity the body has gained since the previous step, so it can't build up
    // and carry the knight away from its place.
    void on_fixed_step() override { body_->set_velocity({0, 0}); }
    EK_TYPE(Knight) { d.field("health", &Knight::health); }

private:
    Ref<Body> body_;
};

class Enemy : public Behaviour {
public:
    Ref<Object> knight;
    Ref<Object> original;  // what a replacement is copied from
    float speed = 5;

    void on_start() override { body_ = object().find<Body>(); }
    void on_fixed_step() override {
        // Scaling the offset by speed / len gives a velocity of constant length: with speed 5, an
        // offset of (30, 0) becomes (5, 0). An enemy exactly on the knight has len 0 and gets zero
        // velocity instead of a division by zero.
        Vec2 d = knight->position().xy() - object().position().xy();
        float len = d.length();
        body_->set_velocity(len > 0 ? d * (speed / len) : Vec2{});
    }
    // Destroys one enemy and makes one, so hits don't shrink the swarm and the load stays near N
    // for the whole run.
    void on_trigger(Collider& other) override {
        Object& o = other.object();
        if (o.tag() != "Player") return;
        // Nothing stops at zero: health is a tally equal to 100 - 10 * kills, so 12 kills leave
        // -20.
        o.get<Knight>().health -= 10;
        ++kills;
        world().destroy(object());
        // A random angle on a circle of radius 30 around the origin. At speed 5 the way in takes a
        // little under six seconds, so a run much shorter than 350 frames sees no kills.
        float a = world().random().range(0.0f, 2.0f * pi);
        world().instantiate(*original, Vec3{30.0f * std::cos(a), 30.0f * std::sin(a)});
    }
    EK_TYPE(Enemy) {
        d.field("knight", &Enemy::knight).field("original", &Enemy::original).field("speed", &Enemy::speed);
    }

private:
    Ref<Body> body_;
};

constexpr int kPlayerLayer = 1, kEnemyLayer = 2;

// Enemies pass through each other, and the whole swarm has bodies, as in bare Box2D: a
// level's bounds would leave most of 5,000 out, and the ring at that size holds spots
// where dozens overlap. The enemies a step kills go at the frame's end, after their
// replacements came: room for both.
void set_up_physics(World& world, int n) {
    impl_of(world).layer_names = {"Default", "Player", "Enemy"};
    ignore_layer_collision(world, kEnemyLayer, kEnemyLayer);
    const auto whole = 2 * static_cast<std::size_t>(std::max(n, 0)) + 1;
    PhysicsSystem::Limits limits;
    limits.bodies = std::max(limits.bodies, whole);
    limits.colliders = std::max(limits.colliders, whole);
    limits.pile = std::max(limits.pile, whole);
    physics_of(world).set_limits(limits);
}

Object& make_knight(World& world) {
    Object& knight = world.create_object("Knight");
    knight.set_active(false);
    knight.set_tag("Player");
    knight.set_layer(kPlayerLayer);
    knight.add<Body>();
    knight.add<BoxShape>().size = {1, 2};
    knight.add<Knight>();
    knight.set_active(true);
    return knight;
}

// The template every enemy is copied from, its replacements too.
Object& make_enemy_template(World& world, Object& knight) {
    Object& templ = impl_of(world).new_object("Enemy", nullptr, true);
    templ.set_tag("Enemy");
    templ.set_layer(kEnemyLayer);
    templ.add<Body>().gravity_scale = 0;
    auto& circle = templ.add<CircleShape>();
    circle.radius = 0.4f;
    circle.is_trigger = true;
    auto& e = templ.add<Enemy>();
    e.knight = knight;
    e.original = templ;
    return templ;
}

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    int frames = argc > 2 ? std::atoi(argv[2]) : 600;

    auto t_start = std::chrono::steady_clock::now();
    register_engine_types();
    Registry::types().add<Knight>();
    Registry::types().add<Enemy>();
    World world;
    world.log().set_echo(false);
    world.random().seed(12345);
    set_up_physics(world, n);
    Object& knight = make_knight(world);
    Object& templ = make_enemy_template(world, knight);
    for (int i = 0; i < n; ++i) {
        float a = world.random().range(0.0f, 2.0f * pi);
        world.instantiate(templ, Vec3{30.0f * std::cos(a), 30.0f * std::sin(a)});
    }

    long checksum = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        world.step_frame(1.0f / 60.0f);
        checksum += static_cast<long>(world.count_with_tag("Enemy"));
    }
    auto t1 = std::chrono::steady_clock::now();
    double total_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    double startup_ms = std::chrono::duration<double, std::milli>(t0 - t_start).count();
    // A swarm the engine cut short (a body refused) did not do the peers' work: it counts for nothing.
    for (const LogLine& line : world.log().recent())
        if (line.level == LogLevel::error) {
            std::fprintf(stderr, "swarm_engine: %s\n", line.text.c_str());
            return 1;
        }
    std::printf("swarm engine=emberkeep n=%d frames=%d kills=%ld ms_per_frame=%.4f total_ms=%.0f\n", n, frames, kills,
                frames ? total_ms / frames : 0.0, total_ms);
    std::fprintf(stderr, "debug checksum=%ld health=%d startup_ms=%.3f\n", checksum, knight.get<Knight>().health,
                 startup_ms);
    return 0;
}

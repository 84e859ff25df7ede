// The swarm workload on bare Box2D 2.4.1: the floor that swarm_engine is measured against.
// usage: swarm_box2d N [FRAMES] [unfiltered]
//   enemies ignore each other unless "unfiltered" is given, as in swarm_engine.
#include <box2d/box2d.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/physics/step_clock.h"

// Builds a Box2D world with one player body at the origin and n enemy bodies on a ring around it,
// then runs fixed physics steps under a timed frame loop. Each step aims every enemy at the
// player, advances the world, and swaps the enemies that touched the player for new ones, so the
// population stays at n. Bodies and entities point at each other: the contact listener gets from a
// body to its Entity through the user data, and the step gets back through Entity::body. The
// listener only records hits, since Box2D forbids destroying bodies inside a step.
enum class Tag { Player, Enemy };

struct Entity {
    Tag tag;
    b2Body* body = nullptr;
    bool alive = true;
    size_t index = 0;  // position in Game::enemies
};

static const uint16 kCatPlayer = 0x0001;
static const uint16 kCatEnemy = 0x0002;

struct Listener : b2ContactListener {
    std::vector<Entity*> hits;
    void BeginContact(b2Contact* c) override {
        auto* a = reinterpret_cast<Entity*>(c->GetFixtureA()->GetBody()->GetUserData().pointer);
        auto* b = reinterpret_cast<Entity*>(c->GetFixtureB()->GetBody()->GetUserData().pointer);
        if (!a || !b) return;
        if (a->tag == Tag::Enemy && b->tag == Tag::Player) std::swap(a, b);
        // The alive test lets an enemy into hits only once; a second entry would make physicsStep
        // delete it twice.
        if (a->tag == Tag::Player && b->tag == Tag::Enemy && b->alive) {
            b->alive = false;  // destruction deferred until after Step()
            hits.push_back(b);
        }
    }
};

struct Game {
    b2World world{b2Vec2(0.0f, -9.81f)};
    Listener listener;
    Entity knight{Tag::Player};
    std::vector<Entity*> enemies;
    std::mt19937 rng{12345};
    std::uniform_real_distribution<float> angle{0.0f, 2.0f * b2_pi};
    bool filtered = false;
    int health = 100;
    long kills = 0;

    Game(bool filt) : filtered(filt) {
        world.SetContactListener(&listener);
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(0.0f, 0.0f);
        // The world keeps the addresses of knight and listener, both members, so a Game must stay
        // where it was built.
        bd.userData.pointer = reinterpret_cast<uintptr_t>(&knight);
        knight.body = world.CreateBody(&bd);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 1.0f);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.density = 1.0f;
        fd.filter.categoryBits = kCatPlayer;
        knight.body->CreateFixture(&fd);
    }
    ~Game() {
        for (Entity* e : enemies) delete e;
    }

    void spawnEnemy() {
        float a = angle(rng);
        auto* e = new Entity{Tag::Enemy};
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.gravityScale = 0.0f;
        // All start 30 units out and move at 5 units a second, so the first contacts come after a
        // little under six seconds.
        bd.position.Set(30.0f * std::cos(a), 30.0f * std::sin(a));
        bd.userData.pointer = reinterpret_cast<uintptr_t>(e);
        e->body = world.CreateBody(&bd);
        b2CircleShape c;
        c.m_radius = 0.4f;
        b2FixtureDef fd;
        fd.shape = &c;
        // A sensor reports contacts but gets no collision response, so enemies never push the
        // knight or each other.
        fd.isSensor = true;
        fd.density = 1.0f;
        fd.filter.categoryBits = kCatEnemy;
        // Box2D needs both masks to accept a pair. The knight keeps the default mask, so knight
        // and enemy still meet, while two enemies make no contact at all.
        if (filtered) fd.filter.maskBits = kCatPlayer;
        e->body->CreateFixture(&fd);
        e->index = enemies.size();
        enemies.push_back(e);
    }

    // Removes in constant time by moving the last enemy into the gap: with five enemies,
    // destroying index 1 puts index 4 there and updates its index. If e is itself the last, the
    // assignments change nothing.
    void destroyEnemy(Entity* e) {
        world.DestroyBody(e->body);
        Entity* last = enemies.back();
        enemies[e->index] = last;
        last->index = e->index;
        enemies.pop_back();
        delete e;
    }

    void physicsStep(float dt) {
        // Gravity still acts within the step, but resetting here stops the fall from building up:
        // 9.81 * 0.02 gives about 0.196 units a second, some 0.004 units a step.
        knight.body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        const b2Vec2 target = knight.body->GetPosition();
        for (Entity* e : enemies) {
            b2Vec2 d = target - e->body->GetPosition();
            float len = d.Normalize();
            e->body->SetLinearVelocity(len > 0.0f ? 5.0f * d : b2Vec2(0.0f, 0.0f));
        }
        {
            // Box2D's profile clock stopped as the engine stops it, so that the pair
            // measures what the engine adds to the same work.
            const ek::StepWithoutClock unclocked;
            world.Step(dt, 8, 3);
        }
        for (Entity* e : listener.hits) {
            health -= 10;
            ++kills;
            destroyEnemy(e);
            spawnEnemy();
        }
        listener.hits.clear();
    }

    long countEnemies() {  // tag lookup over the world's body list
        long n = 0;
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            auto* e = reinterpret_cast<Entity*>(b->GetUserData().pointer);
            if (e && e->tag == Tag::Enemy) ++n;
        }
        return n;
    }
};

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    bool filtered = !(argc > 3 && std::strcmp(argv[3], "unfiltered") == 0);

    Game g(filtered);
    for (int i = 0; i < n; ++i) g.spawnEnemy();

    const double frameDt = 1.0 / 60.0, physDt = 0.02;
    double acc = 0.0;
    long checksum = 0, steps = 0;
    auto t0 = std::chrono::steady_clock::now();
    double maxFrameMs = 0.0;
    auto tf = t0;
    for (int f = 0; f < frames; ++f) {
        acc += frameDt;
        // Frames are shorter than steps, so some run none: after frame 1 acc is 0.0167, after
        // frame 2 it is 0.0333, which runs one step and leaves 0.0133. 600 frames give about 500
        // steps.
        while (acc >= physDt) {
            g.physicsStep(static_cast<float>(physDt));
            acc -= physDt;
            ++steps;
        }
        checksum += g.countEnemies();
        auto tn = std::chrono::steady_clock::now();
        maxFrameMs = std::max(maxFrameMs, std::chrono::duration<double, std::milli>(tn - tf).count());
        tf = tn;
    }
    auto t1 = std::chrono::steady_clock::now();
    double totalMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    std::printf("swarm engine=box2d n=%d frames=%d kills=%ld ms_per_frame=%.4f total_ms=%.0f\n", n, frames,
                g.kills, frames ? totalMs / frames : 0.0, totalMs);
    std::fprintf(stderr, "debug steps=%ld checksum=%ld health=%d max_frame_ms=%.3f filtered=%d box2d=%d.%d.%d\n", steps, checksum,
                 g.health, maxFrameMs, filtered ? 1 : 0, b2_version.major, b2_version.minor, b2_version.revision);
    return 0;
}

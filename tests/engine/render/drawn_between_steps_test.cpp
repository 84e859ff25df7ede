// Bodies are drawn between their last two fixed steps: at every display rate a moving
// body is drawn at a new place in every frame, while the objects stay where the steps
// left them.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <set>
#include <utility>

#include "engine/physics/physics_system.h"
#include "engine/render/draw_list.h"
#include "platform/graphics.h"
#include "platform/physics.h"
#include "support/world_fixture.h"

namespace ek::test::drawn_between_steps {
namespace {

constexpr float kStep = World::fixed_delta;
constexpr Vec2 kSpeed{3, 0};  // units a second

// Sets its object's facing in every frame, as the knight does while he walks: mostly to
// what it was.
class Facing : public Behaviour {
public:
    void on_frame() override { object().set_local_scale(object().local_scale()); }
    EK_TYPE(Facing) {}
};

class DrawnBetweenSteps : public WorldTest {
protected:
    DrawnBetweenSteps() {
        static bool registered = false;
        if (!std::exchange(registered, true)) Registry::types().add<Facing>();
        drawn();
        walker = &world.create_object("Walker", Vec3{-4, 1});
        walker->set_active(false);  // a body reads its fields when it is made
        Body& b = walker->add<Body>();
        b.gravity_scale = 0;
        b.set_velocity(kSpeed);
        walker->add<CircleShape>();
        walker->add<Sprite>().set_sprite(SpriteDef{0, 0, 0, 1, 1, {0.5f, 0.5f}, 1});
        walker->set_active(true);
        // Something that rides on it, half a unit up, drawn after it.
        rider = &world.create_object("Rider");
        rider->set_parent(walker, false);
        rider->set_local_position({0, 0.5f});
        rider->add<Sprite>().set_sprite(SpriteDef{0, 0, 0, 1, 1, {0.5f, 0.5f}, 1});
    }
    Vec2 walker_drawn() { return drawn().world.at(0).position; }
    Vec2 rider_drawn() { return drawn().world.at(1).position; }
    Object* walker = nullptr;
    Object* rider = nullptr;
};

TEST_F(DrawnBetweenSteps, ABodyIsDrawnWhereItWasOneStepBeforeTheFrameAndItsObjectStaysOnTheSteps) {
    // At a steady speed, the place between the last two steps is the place one step ago.
    for (float rate : {30.0f, 60.0f, 90.0f, 120.0f, 144.0f}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        walker->set_position({-4, 1});
        frames(1, 0);  // a frame without a step: drawn where code put it
        EXPECT_EQ(walker_drawn(), (Vec2{-4, 1}));
        // Time since the last step, counted from where the last row left it.
        const double start = impl_of(world).clock.time - impl_of(world).accumulator;
        for (int f = 0; f < static_cast<int>(rate); ++f) {
            world.step_frame(1 / rate);
            const double t = impl_of(world).clock.time - start;
            const int steps = static_cast<int>(std::floor((t + 1e-9) / kStep));
            const float drawn_x = -4 + kSpeed.x * static_cast<float>(std::max(0.0, t - kStep));
            EXPECT_NEAR(walker_drawn().x, steps ? drawn_x : -4.0f, 1e-4f) << "frame " << f;
            EXPECT_NEAR(rider_drawn().x, walker_drawn().x, 1e-5f);
            EXPECT_NEAR(rider_drawn().y, 1.5f, 1e-5f);
            EXPECT_NEAR(walker->position().x, -4 + kSpeed.x * kStep * static_cast<float>(steps), 1e-4f)
                << "the object itself is where the last step left it";
        }
    }
}

TEST_F(DrawnBetweenSteps, ATurningBodyTurnsWhatRidesOnItAndCodeMovesItAtOnce) {
    Body& b = walker->get<Body>();
    b.fixed_rotation = false;
    b.set_velocity({});
    physics_of(world).remake(b);
    for (b2Body* body = physics_of(world).box2d().GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody) body->SetAngularVelocity(pi);  // half a turn a second
    frames(5, 0.013f);  // 0.065 s: three steps and a quarter of one
    const float turned = pi * (0.065f - kStep);
    EXPECT_NEAR(walker->rotation(), pi * 3 * kStep, 1e-4f);
    EXPECT_NEAR(drawn().world.at(0).rotation, turned, 1e-4f);
    EXPECT_NEAR(rider_drawn().x, -4 - 0.5f * std::sin(turned), 1e-4f);
    EXPECT_NEAR(rider_drawn().y, 1 + 0.5f * std::cos(turned), 1e-4f);

    walker->set_position({2, 2});
    frames(1, 0);
    EXPECT_EQ(walker_drawn(), (Vec2{2, 2})) << "not slid there from where it was";
}

TEST_F(DrawnBetweenSteps, AMovingBodyIsDrawnAtANewPlaceInEveryFrameAtEveryRate) {
    struct Case {
        float rate;
        int drawn, stepped;  // distinct places in a second: drawn, and where the steps leave it
    } const cases[] = {{60, 60, 50}, {90, 90, 50}, {120, 120, 50}, {144, 144, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz");
        frames(3, 1 / c.rate);  // well under way
        std::set<float> places, steps;
        for (int f = 0; f < static_cast<int>(c.rate); ++f) {
            world.step_frame(1 / c.rate);
            places.insert(walker_drawn().x);
            steps.insert(walker->position().x);
        }
        EXPECT_EQ(static_cast<int>(places.size()), c.drawn);
        EXPECT_NEAR(static_cast<int>(steps.size()), c.stepped, 1);
    }
}

// A facing set again unchanged is no move by code: the body is still drawn a step behind
// its object, not snapped to it in every step.
TEST_F(DrawnBetweenSteps, AFacingSetAgainUnchangedKeepsTheBodyDrawnBetweenSteps) {
    walker->add<Facing>();
    frames(3, 1 / 90.0f);
    for (int f = 0; f < 90; ++f) {
        world.step_frame(1 / 90.0f);
        EXPECT_LT(walker_drawn().x, walker->position().x) << "frame " << f;
    }
}

}  // namespace
}  // namespace ek::test::drawn_between_steps

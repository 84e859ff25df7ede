// What falls in the shipped levels has to be dodged and can be: a knight parked anywhere
// on the wave level's floor, or anywhere within strike reach of the boss, is hit; one
// that steps out from under a shadow a quarter second after it shows never is.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "autoplay/sight.h"
#include "boss/boss.h"
#include "enemies/active_agent.h"
#include "enemies/arrow_behavior.h"
#include "enemies/fire_ball.h"
#include "platform/physics.h"
#include "platform/settings.h"
#include "player/movement.h"
#include "player/player.h"
#include "support/game_fixture.h"
#include "visuals/landing_shadow.h"

namespace ek::test {
namespace {

constexpr float kDangerDt = 1.0f / 30.0f;
constexpr float kReactSeconds = 0.25f;
constexpr float kLots = 1e6f;  // health enough to stand under anything

// A player a quarter second behind what falls: he sees where each thing will land (its
// shadow) and how soon (its fall), and when staying put would get him hit, walks to the
// nearest place he can reach without being hit on the way; or, parked, never moves.
class Knight {
public:
    Knight(World& w, float lo, float hi, bool dodges) : w_(w), lo_(lo), hi_(hi), dodges_(dodges) {}

    void step() {
        if (!dodges_) return;
        Object& k = *w_.find_with_tag("Player");
        const double now = w_.time();
        known_.clear();
        for (Object& o : w_.objects()) {
            Ref<LandingShadow> tell = o.find<LandingShadow>();
            if (!tell || o.parent()) continue;
            auto [first, _] = first_seen_.try_emplace(o.id(), now);
            if (now - first->second < kReactSeconds) continue;
            // Its width and his, and a margin for the step he cannot stop short.
            const float reach = kKnightHalf + o.get<Threat>().sight()->halfWidth + 0.25f;
            known_.push_back({tell->shadow->object().position().x, reach, seconds_to_fall(o, k.position().y + 2),
                              seconds_to_fall(o, 0.3f)});
        }
        Movement& legs = k.get<Movement>();
        const float x = k.position().x;
        // He moves for what comes down soon, to a place clear of what comes a little later.
        std::optional<float> to;
        if (!safe(x, x, legs.speed, kSoon))
            for (float c = lo_; c <= hi_; c += 0.1f)
                if (safe(x, c, legs.speed, 2 * kSoon) && (!to || std::fabs(c - x) < std::fabs(*to - x))) to = c;
        legs.PointerUpLeft();
        legs.PointerUpRight();
        if (to && *to < x) legs.PointerDownLeft();
        if (to && *to > x) legs.PointerDownRight();
    }

private:
    struct Falling {
        float x, reach;       // where it lands, how near it hurts
        float seconds, gone;  // until it comes down to his head, and to the ground
    };
    static constexpr float kSoon = 0.7f;  // seconds
    // Walking from `from` to `to`, nothing that comes down within `horizon` seconds comes
    // down on him on the way or there.
    bool safe(float from, float to, float speed, float horizon) const {
        for (const Falling& f : known_)
            if (f.seconds <= horizon && walks_into(from, to, speed, f.x, f.reach, f.seconds, f.gone)) return false;
        return true;
    }
    World& w_;
    float lo_, hi_;
    bool dodges_;
    std::map<std::uint64_t, double> first_seen_;
    std::vector<Falling> known_;
};

class FallingDangerTest : public GameTest {
protected:
    float health() { return at("Knight").get<Player>().playerHealth; }
    // Plays while `go` says so, the knight parked at x or dodging within [lo, hi].
    void play(Knight& knight, const std::function<bool()>& go) {
        for (int f = 0; f < 20000 && go(); ++f) {
            world.step_frame(kDangerDt);
            knight.step();
        }
        ASSERT_FALSE(go()) << "it never ended";
    }
};

// The tell: from the first frame of its fall a shadow lies on the ground under it, faint
// and small, and it darkens and widens as the arrow comes down, well over a second.
TEST_F(FallingDangerTest, AShadowShowsWhereAnArrowWillLandFromTheStartOfItsFall) {
    ASSERT_TRUE(load("Wave"));
    at("Spawner").get<ActiveAgent>().set_enabled(false);
    Object& arrow = world.instantiate(*at("Spawner").get<ActiveAgent>().arrowPrefab, {3, 8.2f, 0});
    world.step_frame(kDangerDt);
    const Sprite& shadow = *arrow.get<LandingShadow>().shadow;
    const float first = shadow.color.a;
    float alpha = 0, scale = 0, shown = 0;
    for (int f = 0; f < 200 && arrow.position().y > 1.8f; ++f) {
        EXPECT_NEAR(shadow.object().position().x, arrow.position().x, 1e-4f);
        EXPECT_FLOAT_EQ(shadow.object().position().y, 0);
        EXPECT_GE(shadow.color.a, alpha);
        EXPECT_GE(shadow.object().lossy_scale().x, scale);
        alpha = shadow.color.a, scale = shadow.object().lossy_scale().x;
        shown += kDangerDt;
        world.step_frame(kDangerDt);
    }
    EXPECT_GT(shown, 1.2f);  // from the first frame until it comes down to a knight's head
    EXPECT_GT(alpha - first, 0.3f);  // plainly darker
}

// The wave level from its first arrow wave to the door, soldiers taken off as they come:
// the arrows are the point.
TEST_F(FallingDangerTest, NowhereOnTheWaveLevelsFloorIsSafeAndEveryArrowCanBeDodged) {
    for (bool dodges : {false, true}) {
        for (float park : {-8.7f, -6.5f, -3.0f, -0.5f, 2.0f, 5.5f, 8.7f}) {
            SCOPED_TRACE(std::string(dodges ? "dodging from " : "parked at ") + std::to_string(park));
            world.settings().set_float("PlayerHealth", kLots);
            ASSERT_TRUE(load("Wave"));
            ActiveAgent& spawner = at("Spawner").get<ActiveAgent>();
            // Up to the first wave with arrows, as the waves before would have left it.
            while (spawner.currentWave % 2 == 0) {
                spawner.numberOfArrowsPerWave += spawner.numberOfEnemies;
                ++spawner.numberOfEnemies;
                ++spawner.currentWave;
            }
            at("Knight").set_position({park, 0});
            Knight knight(world, -8.7f, 8.7f, dodges);
            // What each wave with arrows cost, its last arrows landing in the pause after it.
            std::map<int, float> lost;
            float last = kLots;
            play(knight, [&] {
                for (Object& o : world.tagged("Enemy"))
                    if (o.active()) world.destroy(o);
                const int wave = spawner.currentWave - (spawner.currentWave % 2 == 0 ? 1 : 0);
                lost[wave] += last - health();
                last = health();
                return !at("ExitDoor").active_self();
            });
            ASSERT_EQ(lost.size(), 2u);  // two waves with arrows
            for (auto [wave, loss] : lost) {
                SCOPED_TRACE(wave);
                if (dodges) EXPECT_EQ(loss, 0);
                else EXPECT_GT(loss, 0);
            }
        }
    }
}

// Within strike reach of the boss, on either side of it, in each phase: the first from
// the level's start, the second from the strike that leaves 500 until the boss is back on
// the ground and a volley more.
TEST_F(FallingDangerTest, NowhereInStrikeReachOfTheBossIsSafeAndEveryFireballCanBeDodged) {
    struct Side {
        float lo, hi;  // where the knight can go on that side of the boss
        std::vector<float> parks;
    };
    const Side sides[] = {{5.3f, 16.7f, {15.4f, 16.0f, 16.7f}}, {19.3f, 22.7f, {19.3f, 20.0f, 20.6f}}};
    for (bool second : {false, true})
        for (bool dodges : {false, true})
            for (const Side& side : sides)
                for (float park : side.parks) {
                    SCOPED_TRACE(std::string(second ? "second phase, " : "first phase, ") +
                                 (dodges ? "dodging from " : "parked at ") + std::to_string(park));
                    world.settings().set_float("PlayerHealth", kLots);
                    ASSERT_TRUE(load("Boss"));
                    at("Knight").set_position({park, 0});
                    Knight knight(world, side.lo, side.hi, dodges);
                    Boss& boss = at("Boss").get<Boss>();
                    world.step_frame(kDangerDt);
                    if (second) {
                        boss.boss_HP = 520;
                        boss.TakeDamage(40);
                        ASSERT_EQ(boss.boss_HP, 500);
                    }
                    const float until = world.time() + 15;
                    play(knight, [&] { return world.time() < until; });
                    if (second) {
                        EXPECT_TRUE(at("Boss").get<Body>().simulated()) << "the boss is not back down";
                    }
                    if (dodges) EXPECT_EQ(health(), kLots);
                    else EXPECT_LT(health(), kLots);
                }
}

}  // namespace
}  // namespace ek::test

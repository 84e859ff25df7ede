#include "boss/boss.h"

#include <algorithm>
#include <cmath>

#include "enemies/fire_ball.h"
#include "enemies/fire_ball_spawnner.h"
#include "flow/score_manager.h"
#include "game/hits.h"
#include "game/tempo.h"
#include "platform/graphics.h"
#include "platform/noise.h"
#include "platform/world.h"

using namespace ek;

// The boss flinches before the loss (one without an animation loses nothing). It is
// beaten once: strikes through its death still cost health and flinch, but score nothing
// and start neither the shake nor the fade again.
void Boss::TakeDamage(int damage) {
    hits::flinch(anim);
    boss_HP -= hits::halved(damage);
    if (hits::beaten(boss_HP) && !isDead) {
        isDead = true;
        ScoreManager::award(world(), point);
        EndTheFight();
        start_routine(ShakeCamera(0.5f, 0.1f));
        start_routine(FadeOut(1));
        start_routine(Explode(2));
        anim->set_bool("Death", true);
    }
    bossui->set_value(static_cast<float>(boss_HP));
    if (boss_HP == 500) {
        // The second phase: the boss rises out of reach and the fireballs start over.
        rb->set_simulated(false);
        col->set_enabled(false);
        if (auto rain = world().find_first<FireBallSpawnner>()) rain->RestartSpawning();
        float step = movementSpeed * world().delta_time();
        float a = object().rotation();
        Vec3 p = object().position();
        object().set_position({p.x - std::sin(a) * step, p.y + std::cos(a) * step, p.z});
        p = object().position();
        float floor = pos->position().y;
        if (p.y <= floor) object().set_position({p.x, floor, p.z});
    }
}

void Boss::BossDeath() {
    EndTheFight();
    world().destroy(object());
    winmenu->set_active(true);
}

// The fight ends with the Warden. Its fire dies with it: every rain of the level stops and
// what is still falling goes out, so nothing lands behind the win menu to score or to strike
// the knight down. The fight's buttons and bars go too, the pause button among them: a pause
// tapped under the fade would hold the game there, its panel under a screen gone nearly black.
void Boss::EndTheFight() {
    for (Object& o : world().objects()) {
        if (auto rain = o.find<FireBallSpawnner>()) rain->StopSpawning();
        if (o.find<FireBall>()) world().destroy(o);
    }
    for (auto& o : UIanything) o->set_active(false);
}

void Boss::on_frame() { world().set_time_scale(winmenu->active_self() ? 0.0f : 1.0f); }

std::optional<Threat::Sight> Boss::sight() const {
    if (!object().get<BoxShape>().enabled() || hits::beaten(boss_HP)) return std::nullopt;
    return Sight{Way::stands, 0.9f};
}

// The offsets add up: the camera wanders and is not put back. It is nudged once a
// sixtieth of a second, each nudge read from the noise at its own moment, so the camera
// wanders the same way on any display, and not at all while the game stands still.
Routine Boss::ShakeCamera(float duration, float intensity) {
    const float endTime = world().time() + duration;
    tempo::Ticks nudges;
    for (;;) {
        const float now = world().time();
        nudges.take(world().delta_time(), [&](tempo::Tick tick) {
            const float t = now - tick.ago;
            if (!(t < endTime)) return;
            float nx = OpenSimplex2S::Noise2(0, static_cast<double>(t * 50.0f * intensity), 0);
            float ny = OpenSimplex2S::Noise2(0, 0, static_cast<double>(t * 50.0f * intensity));
            Object& camera = *main_camera(world());
            camera.set_position(camera.position() + Vec3{nx * intensity, ny * intensity, 0});
        });
        if (!(now < endTime)) co_return;
        co_await next_frame();
    }
}

// Darkens the first active UI image of the scene (the level's fade panel); the last
// alpha set is that of the last frame inside the duration, just below 1.
Routine Boss::FadeOut(float duration) {
    const float startTime = world().time();
    const float startAlpha = 0, endAlpha = 1;
    Ref<UiImage> fadePanel = world().find_first<UiImage>();
    for (;;) {
        if (!(world().time() < startTime + duration) || !fadePanel) co_return;
        float t = std::clamp((world().time() - startTime) / duration, 0.0f, 1.0f);
        fadePanel->color = {0, 0, 0, startAlpha + t * (endAlpha - startAlpha)};
        co_await next_frame();
    }
}

Routine Boss::Explode(float delay) {
    co_await wait_seconds(delay);
    Ref<Object> blast = world().load_template("Resources");
    Object& copy = world().instantiate(*blast, {});
    copy.set_position(object().position());
    world().destroy(object());
    winmenu->set_active(true);
}

void Boss::describe(Describe<Boss>& d) {
    d.about(
         "The boss: its health and bar, its second phase at exactly 500, and its death with the shake, the fade, the "
         "explosion and the win menu")
        .own(EK_MEMBER(anim))
        .field(EK_MEMBER(boss_HP))
        .help("its health: a strike takes half its damage; the hit that leaves exactly 500 starts the second phase",
              "health")
        .field(EK_MEMBER(bossui))
        .help("its health bar")
        .field(EK_MEMBER(movementSpeed))
        .help("how fast it rises in its second phase", "units/s")
        .field(EK_MEMBER(UIanything))
        .help("hidden when it dies (the touch buttons, the bars)")
        .field(EK_MEMBER(winmenu))
        .help("shown once it dies")
        .own(EK_MEMBER(rb))
        .own(EK_MEMBER(col))
        .field(EK_MEMBER(pos))
        .help("the second phase's rise leaves it at least as high as this object")
        .field(EK_MEMBER(point))
        .help("points when it dies", "points")
        .state(EK_MEMBER(isDead))
        .method(EK_MEMBER(BossDeath));
}

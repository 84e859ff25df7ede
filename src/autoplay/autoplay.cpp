#include "autoplay/autoplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "boss/boss.h"
#include "enemies/arrow_behavior.h"
#include "enemies/enemy_behavior.h"
#include "enemies/fire_ball.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/attack.h"

using namespace ek;

namespace {

// How the knight is built (its template): a strike reaches from its centre to
// attack point + range; a soldier's box touches him at 0.7.
constexpr float kReach = 0.9f + 0.9f;
constexpr float kTouch = 0.7f;

Object* shown(World& w, const char* path) {
    Object* o = w.find_path(path);
    return o && o->active() ? o : nullptr;
}

Vec2 centre_of(Object& button) {
    UiRect::Box b = button.get<UiRect>().compute_box();
    return {b.x + b.w * 0.5f, b.y + b.h * 0.5f};
}

bool alive_soldier(Object& o) { return o.active() && o.find_ptr<Enemy_Behavior>() && o.get<Collider>().enabled(); }

}  // namespace

void Autoplay::hold(World& w, Finger f, Object* button) {
    Touch& t = fingers_[f];
    if (t.button.get() == button) return;
    if (t.button) release(w, f);
    if (!button) return;
    Vec2 c = centre_of(*button);
    input(w).inject(InputEvent::down(10 + f, c.x, c.y));
    t.button = button;
}

void Autoplay::release(World& w, Finger f) {
    Touch& t = fingers_[f];
    if (!t.button) return;
    Vec2 c = centre_of(*t.button);
    input(w).inject(InputEvent::up(10 + f, c.x, c.y));
    t.button = nullptr;
}

// A tap presses in one frame and lets go in the next, so the button sees both.
void Autoplay::tap(World& w, Finger f, Object* button) {
    if (fingers_[f].button) release(w, f);
    else hold(w, f, button);
}

bool Autoplay::step(World& w) {
    if (w.scene_name() != scene_) {
        // A new scene: whatever the fingers held is gone with the old one.
        scene_ = w.scene_name();
        fingers_ = {};
        // The knight keeps to what the camera shows, and waits in the middle of it.
        home_ = 0;
        left_ = -8, right_ = 8;
        if (Ref<Object> cam = main_camera(w)) {
            float half = cam->get<Camera>().size * 16.0f / 9.0f;
            home_ = cam->position().x;
            left_ = home_ - half + 0.8f;
            right_ = home_ + half - 0.8f;
        }
    }
    if (shown(w, "WinMenu")) {
        for (int f = 0; f < kFingers; ++f) release(w, static_cast<Finger>(f));
        return ++won_frames_ < 60;
    }
    if (menus(w)) return true;
    if (Ref<Object> knight = w.find_with_tag("Player")) fight(w, *knight);
    return true;
}

// The menus a player meets: start a game, get up again after a fall, go on after a pause.
bool Autoplay::menus(World& w) {
    Object* button = shown(w, "Menu/Start");
    if (!button) button = shown(w, "Hud/DeathPanel/Restart");
    if (!button) button = shown(w, "Hud/PausePanel/Resume");
    if (!button) return false;
    for (Finger f : {kMove, kStrike, kGuard}) release(w, f);
    tap(w, kMenu, button);
    return true;
}

void Autoplay::walk_to(World& w, Object& knight, float x, float slack) {
    float dx = x - knight.position().x;
    if (std::fabs(dx) <= slack) release(w, kMove);
    else hold(w, kMove, shown(w, dx < 0 ? "Hud/Touch/Left" : "Hud/Touch/Right"));
}

// The nearest place to `want` that no falling arrow or fireball will land on.
float Autoplay::safe_spot(World& w, float from, float want) const {
    std::vector<std::pair<float, float>> danger;
    for (Object* o : w.objects()) {
        if (!o->active() || o->parent()) continue;
        float half = o->find_ptr<ArrowBehavior>() ? 0.15f : (o->find_ptr<FireBall>() ? 0.32f : -1);
        if (half < 0 || o->position().y < 0.3f) continue;
        float pad = half + 0.35f + 0.35f;  // the projectile, the knight, and a margin
        danger.emplace_back(o->position().x - pad, o->position().x + pad);
    }
    auto clear = [&](float x) {
        for (auto [a, b] : danger)
            if (x > a && x < b) return false;
        return x > left_ && x < right_;
    };
    if (clear(want) && clear(from)) return want;
    // Search outward from where the knight stands, preferring spots near `want`.
    float best = from, best_cost = 1e9f;
    for (float x = left_; x <= right_; x += 0.25f) {
        if (!clear(x)) continue;
        float cost = std::fabs(x - from) * 2 + std::fabs(x - want) * 0.3f;
        if (cost < best_cost) best = x, best_cost = cost;
    }
    return best;
}

void Autoplay::fight(World& w, Object& knight) {
    if (!shown(w, "Hud/Touch/Left")) return;  // the controls are hidden: nothing to press
    const float kx = knight.position().x;
    const bool facing_left = knight.get<Sprite>().flip_x;
    Object* strike = shown(w, "Hud/Touch/Attack");

    // The nearest living soldier on each side.
    Object* near = nullptr;
    float near_d = 1e9f;
    for (Object* o : w.tagged("Enemy")) {
        if (!alive_soldier(*o)) continue;
        float d = std::fabs(o->position().x - kx);
        if (d < near_d) near = o, near_d = d;
    }
    Object* boss = nullptr;
    // The boss, while it can be struck and is not dying already.
    if (Ref<Object> b = w.find_with_tag("boss"); b && b->find_ptr<Boss>() && b->get<BoxShape>().enabled() &&
                                               b->get<Boss>().boss_HP > 0)
        boss = b.get();

    float target_x = home_;
    Object* foe = near;
    if (boss && (!near || std::fabs(boss->position().x - kx) < near_d)) foe = boss;
    if (foe) {
        const float fx = foe->position().x;
        const float half = foe == boss ? 0.9f : 0.35f;
        const float gap = std::fabs(fx - kx) - half;  // from the knight's centre to the foe's near edge
        const bool foe_left = fx < kx;
        if (foe == boss) target_x = fx + (foe_left ? 1 : -1) * (half + 1.2f);
        if (gap < kReach - 0.15f && gap > 0.0f) {
            // In reach: face it (a one-frame step) and strike, a press every other frame.
            if (facing_left != foe_left) {
                release(w, kMove);
                tap(w, kMove, shown(w, foe_left ? "Hud/Touch/Left" : "Hud/Touch/Right"));
                return;
            }
            release(w, kMove);
            tap(w, kStrike, strike);
            return;
        }
        if (foe != boss && facing_left != foe_left && near_d < 5.0f) {
            // Turn to meet it before it comes into reach.
            release(w, kMove);
            tap(w, kMove, shown(w, foe_left ? "Hud/Touch/Left" : "Hud/Touch/Right"));
            return;
        }
    }
    release(w, kStrike);
    // The door, once the waves are over and nobody is left.
    if (!near && shown(w, "ExitDoor")) target_x = w.find_path("ExitDoor")->position().x;
    float spot = safe_spot(w, kx, target_x);
    bool dodging = spot != target_x;
    // The guard goes up while something falls close by (it costs nothing; it shows).
    if (dodging) tap(w, kGuard, shown(w, "Hud/Touch/Guard"));
    else release(w, kGuard);
    walk_to(w, knight, spot, dodging ? 0.1f : 0.3f);
    (void)kTouch;
}

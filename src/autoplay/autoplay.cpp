#include "autoplay/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "game/threat.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player.h"

using namespace ek;

namespace {

// How the knight is built (its template): a strike reaches from its centre to
// attack point + range.
constexpr float kReach = 0.9f + 0.9f;

Vec2 centre_of(Object& button) {
    UiRect::Box b = button.get<UiRect>().compute_box();
    return {b.x + b.w * 0.5f, b.y + b.h * 0.5f};
}

std::uint64_t name_hash(std::string_view s) {
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return h;
}

std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

}  // namespace

const std::vector<Hands>& Autoplay::skills() {
    static const std::vector<Hands> all = {
        // Sees at once, strikes every other frame, never errs; only where it waits and
        // the odd frame of its thumb vary from seed to seed.
        {"expert", 0, 0, 0, 0.02f, 0.1f, 0.2f, 0, 0, 0, 1.0f, 0},
        // A first-time player on a phone: a third of a second behind what happens, a
        // thumb that taps five times a second, dodges that sometimes start the wrong way,
        // soldiers met head-on, strikes that land on the guard; three falls and it quits.
        {"novice", 0.25f, 0.4f, 0.16f, 0.3f, 0.8f, 1.6f, 0.2f, 0.3f, 0.08f, 2.5f, 3},
    };
    return all;
}

const Hands* Autoplay::find_skill(std::string_view name) {
    for (const Hands& h : skills())
        if (name == h.name) return &h;
    return nullptr;
}

Autoplay::Autoplay(std::string_view skill, std::uint64_t seed)
    : hands_(find_skill(skill) ? *find_skill(skill) : skills().front()), rng_(mix64(seed ^ name_hash(hands_.name))) {
    reaction_ = draw(hands_.reaction_min, hands_.reaction_max);
}

void Autoplay::note(World& w, const std::string& what) { w.log().info(std::string("autoplay: ") + what); }

void Autoplay::hold(World& w, Finger f, const Ref<Object>& button) {
    Touch& t = fingers_[f];
    if (t.button == button) return;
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
void Autoplay::tap(World& w, Finger f, const Ref<Object>& button) {
    if (fingers_[f].button) release(w, f);
    else hold(w, f, button);
}

void Autoplay::release_all(World& w) {
    for (int f = 0; f < kFingers; ++f) release(w, static_cast<Finger>(f));
}

void Autoplay::new_scene(World& w) {
    // Through the door: the level before this one in the build order, left alive.
    if (!was_dead_ && scene_index_ > 0 && w.active_scene_index() == scene_index_ + 1)
        note(w, scene_ + " done at " + seconds_text(w.time()) + " s, health " + seconds_text(last_health_));
    scene_ = w.scene_name();
    scene_index_ = w.active_scene_index();
    // Whatever the fingers held is gone with the old scene, and what it saw there too.
    fingers_ = {};
    seen_.clear();
    menu_at_ = -1;
    was_dead_ = false;
    dodging_ = rushing_ = false;
    foe_ = 0;
    // The knight keeps to what the camera shows, and waits near the middle of it.
    home_ = 0;
    left_ = -8, right_ = 8;
    camera_ = main_camera(w);
    found_.clear();
    had_camera_ = static_cast<bool>(camera_);
    if (Ref<Object> cam = camera_) {
        float half = cam->get<Camera>().size * 16.0f / 9.0f;
        home_ = cam->position().x + draw(-hands_.home_spread, hands_.home_spread);
        left_ = cam->position().x - half + 0.8f;
        right_ = cam->position().x + half - 0.8f;
    }
}

bool Autoplay::step(World& w) {
    clock_ += static_cast<double>(w.unscaled_delta_time());
    // A load replaces every object, the camera too (a level tried again keeps its name).
    if (w.scene_name() != scene_ || (had_camera_ && !camera_)) new_scene(w);
    if (gave_up_) return false;
    if (shown(w, "WinMenu")) {
        if (won_frames_ == 0) note(w, "won at " + seconds_text(w.time()) + " s, health " + seconds_text(last_health_));
        release_all(w);
        return ++won_frames_ < 60;
    }
    if (menus(w)) return true;
    Ref<Object> knight = w.find_with_tag("Player");
    if (!knight) return true;
    if (auto p = knight->find<Player>()) last_health_ = p->playerHealth;
    // What it saw a moment ago is what its fingers act on now.
    seen_.push_back(look(w, *knight));
    while (seen_.size() > 1 && seen_[1].seen <= clock_ - reaction_) seen_.pop_front();
    if (seen_.front().seen <= clock_ - reaction_) act(w, *knight, seen_.front());
    return true;
}

// The menus a player meets: start a game, get up again after a fall (or give up), go on
// after a pause. Each panel is read for a moment before its button is pressed.
bool Autoplay::menus(World& w) {
    const bool dead = shown(w, "Hud/DeathPanel") != nullptr;
    if (dead && !was_dead_) {
        ++falls_;
        note(w, "fell in " + scene_ + " at " + seconds_text(w.time()) + " s (fall " + std::to_string(falls_) + ")");
    }
    was_dead_ = dead;
    Ref<Object> button = shown(w, "Menu/Start");
    if (!button && dead) {
        const bool quit = hands_.falls > 0 && falls_ >= hands_.falls;
        button = shown(w, quit ? "Hud/DeathPanel/MainMenu" : "Hud/DeathPanel/TryAgain");
        if (button && quit && fingers_[kMenu].button && !gave_up_) {
            gave_up_ = true;
            note(w, "gave up after " + std::to_string(falls_) + " falls");
        }
    }
    if (!button) button = shown(w, "Hud/PausePanel/Resume");
    if (!button) {
        menu_at_ = -1;
        return false;
    }
    if (menu_at_ < 0) {
        for (Finger f : {kMove, kStrike, kGuard}) release(w, f);
        menu_at_ = clock_ + static_cast<double>(draw(hands_.menu_min, hands_.menu_max));
    }
    if (clock_ >= menu_at_ || fingers_[kMenu].button) tap(w, kMenu, button);
    return true;
}

// The object at `path` while it is active: looked up once a scene, while it lives.
Ref<Object> Autoplay::shown(World& w, std::string_view path) {
    auto it = found_.find(path);
    if (it == found_.end() || !it->second) {
        Ref<Object> o = w.find_path(path);
        if (!o) return {};
        it = found_.insert_or_assign(std::string(path), o).first;
    }
    return it->second->active() ? it->second : Ref<Object>();
}

// The nearest place to `want` that nothing falling will land on.
float Autoplay::safe_spot(float from, float want) const {
    auto clear = [&](float x) {
        for (auto [a, b] : danger_)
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

// What a player sees now and means to do about it.
Autoplay::Plan Autoplay::look(World& w, Object& knight) {
    Plan p;
    p.seen = clock_;
    const float kx = knight.position().x;
    const bool facing_left = knight.get<Sprite>().flip_x;

    // Everything on screen that can hurt the knight: the nearest foe that runs at him,
    // the first that stands its ground, and where things will fall.
    Ref<Object> near, boss;
    float near_d = 1e9f, near_half = 0, boss_half = 0;
    danger_.clear();
    for (Object& o : w.objects()) {
        if (!o.active()) continue;
        Ref<Threat> threat = o.find<Threat>();
        std::optional<Threat::Sight> sight = threat ? threat->sight() : std::nullopt;
        if (!sight) continue;
        const float x = o.position().x;
        switch (sight->way) {
        case Threat::Way::charges:
            if (std::fabs(x - kx) < near_d) near = o, near_d = std::fabs(x - kx), near_half = sight->halfWidth;
            break;
        case Threat::Way::stands:
            if (!boss) boss = o, boss_half = sight->halfWidth;
            break;
        case Threat::Way::falls:
            if (o.parent() || o.position().y < 0.3f) break;
            const float pad = sight->halfWidth + 0.35f + 0.35f;  // its width, the knight's, and a margin
            danger_.emplace_back(x - pad, x + pad);
            break;
        }
    }

    float target_x = home_;
    Ref<Object> foe = near;
    float half = near_half;
    if (boss && (!near || std::fabs(boss->position().x - kx) < near_d)) foe = boss, half = boss_half;
    if (foe && foe->id() != foe_) {
        // A new soldier: whether to wait for it or go and meet it, and how well its
        // coming is judged (a player a moment behind strikes where it will be).
        foe_ = foe->id();
        rushing_ = foe != boss && rng_.value() < hands_.rush;
        lead_ = reaction_ + draw(-0.5f, 0.5f) * reaction_;
    }
    if (foe) {
        const float fx = foe->position().x;
        float gap = std::fabs(fx - kx) - half;  // from the knight's centre to the foe's near edge
        const bool foe_left = fx < kx;
        if (foe != boss)
            if (auto body = foe->find<Body>()) {
                const float closing = (foe_left ? 1.0f : -1.0f) * body->velocity().x;
                if (closing > 0) gap -= closing * lead_;
            }
        if (foe == boss) target_x = fx + (foe_left ? 1 : -1) * (half + 1.2f);
        if (rushing_) target_x = fx;
        if (gap < kReach - 0.15f && gap > 0.0f) {
            // In reach: face it and strike; now and then the thumb finds the guard instead.
            if (facing_left != foe_left) p.face = foe_left ? -1 : 1;
            else if (rng_.value() < hands_.fumble) p.guard = true;
            else p.strike = true;
            return p;
        }
        if (foe != boss && !rushing_ && facing_left != foe_left && near_d < 5.0f) {
            p.face = foe_left ? -1 : 1;  // turn to meet it before it comes into reach
            return p;
        }
    }
    // The door, once the waves are over and nobody is left.
    if (Ref<Object> door = near ? Ref<Object>() : shown(w, "ExitDoor")) target_x = door->position().x;
    float spot = safe_spot(kx, target_x);
    const bool dodging = spot != target_x;
    if (dodging && !dodging_) wrong_way_ = rng_.value() < hands_.wrong_way;
    dodging_ = dodging;
    // A wrong start runs toward the danger: the mirror of the safe way, within the view.
    if (dodging && wrong_way_) spot = std::clamp(kx - (spot - kx), left_, right_);
    p.walk = true;
    p.spot = spot;
    p.slack = dodging ? 0.1f : 0.3f;
    p.guard = dodging;  // the guard goes up while something falls close by (it shows)
    return p;
}

void Autoplay::act(World& w, Object& knight, const Plan& p) {
    if (!shown(w, "Hud/Touch/Left")) return;  // the controls are hidden: nothing to press
    if (p.face != 0) {
        // A one-frame step to turn; the knight's own turn shows at once, so once he faces
        // the right way the same thought presses nothing more.
        release(w, kStrike);
        const bool facing_left = knight.get<Sprite>().flip_x;
        if (fingers_[kMove].button || facing_left != (p.face < 0))
            tap(w, kMove, shown(w, p.face < 0 ? "Hud/Touch/Left" : "Hud/Touch/Right"));
        return;
    }
    if (p.guard) tap(w, kGuard, shown(w, "Hud/Touch/Guard"));
    else release(w, kGuard);
    if (p.strike) {
        release(w, kMove);
        // A press every so often: the thumb's own pace (down and up take a frame each).
        if (fingers_[kStrike].button) {
            release(w, kStrike);
            next_strike_ = clock_ + static_cast<double>(draw(hands_.strike_min, hands_.strike_max));
        } else if (clock_ >= next_strike_) {
            hold(w, kStrike, shown(w, "Hud/Touch/Attack"));
        }
        return;
    }
    release(w, kStrike);
    if (!p.walk) {
        release(w, kMove);
        return;
    }
    const float dx = p.spot - knight.position().x;
    if (std::fabs(dx) <= p.slack) release(w, kMove);
    else hold(w, kMove, shown(w, dx < 0 ? "Hud/Touch/Left" : "Hud/Touch/Right"));
}

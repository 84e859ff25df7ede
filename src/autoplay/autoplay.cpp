#include "autoplay/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/movement.h"
#include "player/player.h"

using namespace ek;

namespace {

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
        {"expert", 0, 0, 0, 0.02f, 0.1f, 0.2f, 0, 0, 0, 1.0f, 0, 0.45f, 0, false},
        // A player who knows the game, as a person plays it by hand: a quarter second
        // behind what happens, at most seven strikes a second, a step away from what it
        // sees coming down on it (one in five judged to miss, one dodge in ten started
        // the wrong way); three falls and it quits.
        {"regular", 0.22f, 0.3f, 0.13f, 0.3f, 0.5f, 1.2f, 0.1f, 0.2f, 0.04f, 2.0f, 3, 0.75f, 0.2f, false},
        // A first-time player on a phone: a third of a second behind what happens, a
        // thumb that taps five times a second, dodges that start early, sometimes the
        // wrong way, and misjudge what falls, soldiers met head-on, strikes that land on
        // the guard; three falls and it quits.
        {"novice", 0.25f, 0.4f, 0.16f, 0.3f, 0.8f, 1.6f, 0.2f, 0.3f, 0.08f, 2.5f, 3, 1.0f, 0.3f, false},
        // A person's hands that fight where they stand and never step aside: what a
        // level does to a player who does not dodge.
        {"still", 0.22f, 0.3f, 0.13f, 0.3f, 0.5f, 1.2f, 0, 0, 0, 0, 3, 0, 0, true},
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

void Autoplay::note_idle(World& w) {
    const float idle = idle_.longest(w);
    if (idle >= 0) note(w, scene_ + ": nothing to do for " + seconds_text(idle) + " s at most");
    idle_.restart();
}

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
    note_idle(w);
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
    misjudged_.clear();
    stand_x_ = 0;
    if (Ref<Object> k = w.find_with_tag("Player")) stand_x_ = k->position().x;
    // The knight keeps to what the camera shows, and waits near the middle of it.
    home_ = 0;
    left_ = -8, right_ = 8;
    camera_ = main_camera(w);
    found_.clear();
    eyes_.forget();
    had_camera_ = static_cast<bool>(camera_);
    if (Ref<Object> cam = camera_) {
        float half = cam->get<Camera>().size * 16.0f / 9.0f;
        home_ = cam->position().x + draw(-hands_.home_spread, hands_.home_spread);
        // The levels' walls stand just inside the view, so the knight stays whole on it.
        left_ = cam->position().x - half + 1.4f;
        right_ = cam->position().x + half - 1.4f;
    }
}

bool Autoplay::step(World& w) {
    clock_ += static_cast<double>(w.unscaled_delta_time());
    // A load replaces every object, the camera too (a level tried again keeps its name).
    if (w.scene_name() != scene_ || (had_camera_ && !camera_)) new_scene(w);
    if (gave_up_) return false;
    if (shown(w, "WinMenu")) {
        if (won_frames_ == 0) {
            note_idle(w);
            note(w, "won at " + seconds_text(w.time()) + " s, health " + seconds_text(last_health_));
        }
        release_all(w);
        return ++won_frames_ < 60;
    }
    if (menus(w)) return true;
    Ref<Object> knight = w.find_with_tag("Player");
    if (!knight) return true;
    if (auto p = knight->find<Player>()) last_health_ = p->playerHealth;
    eyes_.look_around(w, sightings_);
    idle_.step(w, *knight, sightings_);
    // What it saw a moment ago is what its fingers act on now.
    seen_.push_back(look(w, *knight));
    std::size_t old = 0;
    while (old + 1 < seen_.size() && seen_[old + 1].seen <= clock_ - reaction_) ++old;
    seen_.erase(seen_.begin(), seen_.begin() + static_cast<std::ptrdiff_t>(old));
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

// The object at `path` while it is active: looked up once a scene, and again when it has
// gone (a panel made anew).
Ref<Object> Autoplay::shown(World& w, std::string_view path) {
    Sought* sought = nullptr;
    for (Sought& s : found_)
        if (s.path == path) {
            sought = &s;
            break;
        }
    if (!sought) {
        Ref<Object> o = w.find_path(path);
        sought = &found_.emplace_back(Sought{std::string(path), o, static_cast<bool>(o)});
    } else if (sought->there && !sought->object) {
        sought->object = w.find_path(path);
    }
    const Ref<Object>& o = sought->object;
    return o && o->active() ? o : Ref<Object>();
}

void Autoplay::see_falling(Object& knight) {
    falling_.clear();
    const float kx = knight.position().x;
    const float head = knight.position().y + 2.0f;
    for (const Sighting& s : sightings_) {
        const float pad = s.halfWidth + kKnightHalf + 0.35f;  // its width, the knight's, and a margin
        const float x = s.object->position().x;
        if (s.way == Threat::Way::rushes) {
            // Where it runs, when: kept ahead of it, out of its way, or past it before it sets off.
            const float moves = s.runsFor > 0 ? s.lane / s.runsFor : 0;
            falling_.push_back({x, pad, s.runsIn, s.runsIn + s.runsFor, moves});
            continue;
        }
        if (s.way != Threat::Way::falls) continue;
        if (hands_.misjudge > 0 && std::fabs(x - kx) < pad) {
            auto [it, first] = misjudged_.try_emplace(s.object->id(), false);
            if (first) it->second = rng_.value() < hands_.misjudge;
            if (it->second) continue;
        }
        falling_.push_back({x, pad, seconds_to_fall(*s.object, head), seconds_to_fall(*s.object, 0.3f), 0});
    }
}

bool Autoplay::meets(const Falling& f, float from, float to, float speed) {
    return walks_into(from, to, speed, f.x, f.reach, f.seconds, f.gone, f.moves);
}

// Whether something comes down on the knight within dodge_lead, where he will be by
// then if he keeps going as he goes.
bool Autoplay::under_falling(float x, float vx) const {
    for (const Falling& f : falling_)
        if (f.seconds <= hands_.dodge_lead && meets(f, x, x + vx * f.gone, std::fabs(vx))) return true;
    return false;
}

// The nearest place to `want` that the knight can walk to, at `speed` from `from`, with
// nothing that comes down within `horizon` seconds landing on him on the way or there.
float Autoplay::clear_spot(float from, float want, float horizon, float speed) const {
    auto clear = [&](float x) {
        if (x <= lo_ || x >= hi_) return false;
        for (const Falling& f : falling_)
            if (f.seconds <= horizon && meets(f, from, x, speed)) return false;
        return true;
    };
    if (clear(want)) return want;
    // The cheapest clear spot on a grid a quarter apart, nearer `from` and then `want`
    // costing less; of two that cost the same, the one further left. The cost grows on
    // both sides away from `from`, so the spots are tried outward from it, and a side is
    // left once its next spot costs more than the best found.
    spots_.clear();
    for (float x = lo_; x <= hi_; x += 0.25f) spots_.push_back(x);
    float best = from, best_cost = 1e9f;
    std::size_t best_at = spots_.size();
    const auto first_right = std::lower_bound(spots_.begin(), spots_.end(), from) - spots_.begin();
    std::ptrdiff_t left = first_right - 1, right = first_right;
    const auto last = static_cast<std::ptrdiff_t>(spots_.size());
    auto try_spot = [&](std::ptrdiff_t i) {
        const float x = spots_[static_cast<std::size_t>(i)];
        const float cost = std::fabs(x - from) * 2 + std::fabs(x - want) * 0.3f;
        const auto at = static_cast<std::size_t>(i);
        if (cost > best_cost || (cost == best_cost && at > best_at)) return false;
        if (clear(x)) best = x, best_cost = cost, best_at = at;
        return true;
    };
    while (left >= 0 || right < last) {
        if (left >= 0 && !try_spot(left--)) left = -1;
        if (right < last && !try_spot(right++)) right = last;
    }
    return best;
}

// In reach: face the foe and strike; now and then the thumb finds the guard instead.
Autoplay::Plan& Autoplay::strike(Plan& p, bool facing_left, bool foe_left) {
    if (facing_left != foe_left) p.face = foe_left ? -1 : 1;
    else if (rng_.value() < hands_.fumble) p.guard = true;
    else p.strike = true;
    return p;
}

// Where a step aside can go: the view, and this side of a foe that stands its ground on
// the floor (the knight cannot pass through it).
void Autoplay::dodge_bounds(float kx, const Object* stands, float half) {
    lo_ = left_, hi_ = right_;
    if (!stands || stands->position().y > 1) return;
    const float x = stands->position().x;
    if (kx < x) hi_ = std::min(hi_, x - half - kKnightHalf);
    else lo_ = std::max(lo_, x + half + kKnightHalf);
}

// The nearest foe that runs at the knight, the first that stands its ground, and the one
// of them it deals with now: the nearer.
Autoplay::Foes Autoplay::foes(float kx) {
    Foes f;
    for (const Sighting& s : sightings_) {
        const float d = std::fabs(s.object->position().x - kx);
        if (s.way == Threat::Way::charges && d < f.near_d) f.near = s.object, f.near_d = d, f.near_half = s.halfWidth;
        if (s.way == Threat::Way::stands && !f.boss) f.boss = s.object, f.boss_half = s.halfWidth;
    }
    f.foe = f.near;
    f.half = f.near_half;
    if (f.boss && (!f.near || std::fabs(f.boss->position().x - kx) < f.near_d)) f.foe = f.boss, f.half = f.boss_half;
    if (f.foe && f.foe->id() != foe_) {
        // A new soldier: whether to wait for it or go and meet it, and how well its
        // coming is judged (a player a moment behind strikes where it will be).
        foe_ = f.foe->id();
        rushing_ = f.foe != f.boss && rng_.value() < hands_.rush;
        lead_ = reaction_ + draw(-0.5f, 0.5f) * reaction_;
    }
    return f;
}

// Where to stand against the foe it deals with (`target_x`), and whether it is in reach.
bool Autoplay::meet(const Foes& f, float kx, float& target_x) const {
    const float fx = f.foe->position().x;
    float gap = std::fabs(fx - kx) - f.half;  // from the knight's centre to the foe's near edge
    const bool foe_left = fx < kx;
    if (f.foe != f.boss)
        if (auto body = f.foe->find<Body>()) {
            const float closing = (foe_left ? 1.0f : -1.0f) * body->velocity().x;
            if (closing > 0) gap -= closing * lead_;
        }
    if (f.foe == f.boss) target_x = fx + (foe_left ? 1 : -1) * (f.half + 1.2f);
    if (rushing_) target_x = fx;
    return gap < kReach - 0.15f && gap > 0.0f;
}

// Something about to come down on the knight: a step aside, the guard up (it shows). A
// wrong start runs toward the danger: the mirror of the safe way. False when nothing is.
bool Autoplay::step_aside(Plan& p, Object& knight, float kx, float speed) {
    const Ref<Body> body = knight.find<Body>();
    if (hands_.stands || !under_falling(kx, body ? body->velocity().x : 0.0f)) {
        dodging_ = false;
        return false;
    }
    if (!dodging_) wrong_way_ = rng_.value() < hands_.wrong_way;
    dodging_ = true;
    // What comes down while it steps aside matters; what is still high does not yet.
    float spot = clear_spot(kx, kx, hands_.dodge_lead + 0.6f, speed);
    if (wrong_way_) spot = std::clamp(kx - (spot - kx), lo_, hi_);
    p.walk = true;
    p.spot = spot;
    p.slack = 0.1f;
    p.guard = true;
    return true;
}

// What a player sees now and means to do about it.
Autoplay::Plan Autoplay::look(World& w, Object& knight) {
    Plan p;
    p.seen = clock_;
    const float kx = knight.position().x;
    const bool facing_left = knight.get<Sprite>().flip_x;
    see_falling(knight);
    const Ref<Movement> legs = knight.find<Movement>();
    const float speed = legs ? legs->speed : 0.0f;

    const Foes f = foes(kx);
    dodge_bounds(kx, f.boss.get(), f.boss_half);
    float target_x = hands_.stands ? stand_x_ : home_;
    const bool in_reach = f.foe && meet(f, kx, target_x);
    const bool foe_left = f.foe && f.foe->position().x < kx;
    // A soldier in reach is struck down first: its touch costs more than an arrow; then
    // what falls goes before the rest.
    if (in_reach && f.foe != f.boss) return strike(p, facing_left, foe_left);
    if (step_aside(p, knight, kx, speed)) return p;
    if (in_reach) return strike(p, facing_left, foe_left);
    if (f.foe && f.foe != f.boss && !rushing_ && facing_left != foe_left && f.near_d < 5.0f) {
        p.face = foe_left ? -1 : 1;  // turn to meet it before it comes into reach
        return p;
    }
    // The door, once the waves are over and nobody is left.
    if (Ref<Object> door = f.near ? Ref<Object>() : shown(w, "ExitDoor")) target_x = door->position().x;
    p.walk = true;
    // One that stands walks only to where it fights: the boss, the door.
    p.spot = hands_.stands ? target_x : clear_spot(kx, target_x, 1e9f, speed);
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

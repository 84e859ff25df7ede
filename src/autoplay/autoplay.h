#pragma once
// A player made of code, for the demo, the end-to-end test, the balance report and long
// soak runs. Before every frame it looks at the scene as a player would and moves its
// fingers on the on-screen buttons: pointer events, the same path a touch takes; it never
// calls a behaviour. Its hands are a skill: how late it sees, how fast its thumb is, how
// often it errs; every draw comes from the run's seed, so a seed and a skill give the same
// game every time, and another seed another game.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "autoplay/idle_watch.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/random.h"

// How a player's eyes and hands work. Times are seconds of real (unscaled) time.
struct Hands {
    const char* name;
    float reaction_min, reaction_max;  // from something on screen to the fingers acting on it
    float strike_min, strike_max;      // between two presses of the strike button
    float menu_min, menu_max;          // reading a panel before pressing its button
    float wrong_way;                   // chance that a dodge starts toward the danger
    float rush;                        // chance to walk up to a soldier rather than wait for it
    float fumble;                      // chance that a strike's moment goes to the guard instead
    float home_spread;                 // how far from the middle of the view it waits, at most
    int falls;                         // falls in one game before it gives up (0: never)
    float dodge_lead;                  // steps away from what will hit it this soon, as seen
    float misjudge;                    // chance that it takes something falling on it to miss
    bool stands;                       // stands where it fights and never steps aside
};

class Autoplay {
public:
    // The skills by name, the first the default: "expert", "regular", "novice", and
    // "still", a knight that fights where it stands.
    static const std::vector<Hands>& skills();
    static const Hands* find_skill(std::string_view name);

    explicit Autoplay(std::string_view skill = "expert", std::uint64_t seed = 1);

    // Presses and lets go of buttons for the coming frame. False once it is done: the win
    // menu has been up for a moment, or it has given up after too many falls.
    bool step(ek::World& w);

    // Falls so far in this game, and whether it gave up.
    int falls() const { return falls_; }
    bool gave_up() const { return gave_up_; }

private:
    // The fingers, each on one job, as two thumbs and a spare would be.
    enum Finger { kMove, kStrike, kGuard, kMenu, kFingers };
    struct Touch {
        ek::Ref<ek::Object> button;  // held now, or null
    };
    // What it means to do, from what it saw at `seen` (its own clock).
    struct Plan {
        double seen = 0;
        int face = 0;      // -1, +1: turn to that side first (a one-frame step)
        bool strike = false;
        bool guard = false;
        bool walk = false;  // toward `spot`
        float spot = 0;
        float slack = 0.3f;
    };
    void hold(ek::World& w, Finger f, const ek::Ref<ek::Object>& button);
    void release(ek::World& w, Finger f);
    void tap(ek::World& w, Finger f, const ek::Ref<ek::Object>& button);  // down now, up the next frame
    void release_all(ek::World& w);
    bool menus(ek::World& w);
    void new_scene(ek::World& w);
    // The foes in sight, and the one it deals with now (null: none).
    struct Foes {
        ek::Ref<ek::Object> near, boss, foe;
        float near_d = 1e9f, near_half = 0, boss_half = 0, half = 0;
    };
    Plan look(ek::World& w, ek::Object& knight);
    Foes foes(float kx);
    bool meet(const Foes& f, float kx, float& target_x) const;
    bool step_aside(Plan& p, ek::Object& knight, float kx, float speed);
    void act(ek::World& w, ek::Object& knight, const Plan& p);
    // What falls now that it judges right, and those about to run along the ground, into
    // falling_.
    void see_falling(ek::Object& knight);
    struct Falling;
    // Whether the knight walking from `from` to `to` at `speed` is there when it is.
    static bool meets(const Falling& f, float from, float to, float speed);
    bool under_falling(float x, float vx) const;
    float clear_spot(float from, float want, float horizon, float speed) const;
    void dodge_bounds(float kx, const ek::Object* stands, float half);
    Plan& strike(Plan& p, bool facing_left, bool foe_left);
    ek::Ref<ek::Object> shown(ek::World& w, std::string_view path);
    float draw(float lo, float hi) { return lo + (hi - lo) * rng_.value(); }
    void note(ek::World& w, const std::string& what);
    void note_idle(ek::World& w);  // the longest stretch with nothing to do in the level

    Hands hands_;
    ek::Random rng_;
    std::array<Touch, kFingers> fingers_{};
    std::vector<Plan> seen_;  // plans not yet acted on, oldest first (a reaction time's worth)
    double clock_ = 0;       // real seconds since the start
    double next_strike_ = 0;
    double menu_at_ = -1;    // when the shown panel's button will be pressed
    float reaction_ = 0;     // this run's own reaction time
    std::string scene_;
    int scene_index_ = -1;
    ek::Ref<ek::Object> camera_;  // null once its scene is gone
    bool had_camera_ = false;
    int won_frames_ = 0;
    int falls_ = 0;
    bool gave_up_ = false;
    bool was_dead_ = false;
    float home_ = 0;               // where the knight waits between fights
    float left_ = -8, right_ = 8;  // the part of the level in view
    float lo_ = -8, hi_ = 8;       // where a step aside can go now
    std::uint64_t foe_ = 0;        // the soldier it has its eye on, and how it meets it
    bool rushing_ = false;
    float lead_ = 0;  // how far ahead it judges the soldier it has its eye on, in seconds
    bool dodging_ = false;
    bool wrong_way_ = false;
    float last_health_ = 0;
    // The scene's buttons and panels, by path, as last looked up. A path where the scene had
    // none is not looked up again until the next scene: its menus come with it.
    struct Sought {
        std::string path;
        ek::Ref<ek::Object> object;
        bool there = false;  // it was found
    };
    std::vector<Sought> found_;  // a dozen paths: looked through one by one
    Eyes eyes_;
    std::vector<Sighting> sightings_;  // what can hurt the knight, this frame
    // Something about to hurt the knight from above or along the ground.
    struct Falling {
        float x, reach;       // where it lands (or sets off from), and how near it hurts the knight
        float seconds, gone;  // until it comes down to his head and to the ground (or runs, and stops)
        float moves;          // its run along the ground, units a second; 0 for what falls
    };
    std::vector<Falling> falling_;
    mutable std::vector<float> spots_;  // clear_spot's grid, kept from one search to the next
    std::map<std::uint64_t, bool> misjudged_;  // each thing falling near it, judged once
    float stand_x_ = 0;                        // where a knight that stands stands
    IdleWatch idle_;
};

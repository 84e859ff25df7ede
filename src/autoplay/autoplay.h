#pragma once
// A player made of code, for the demo, the end-to-end test and long soak runs. Before
// every frame it looks at the scene as a player would and moves its fingers on the
// on-screen buttons: pointer events, the same path a touch takes; it never calls a
// behaviour. Given the same seed and frame time it plays the same game.
#include <array>
#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace ek {
class World;
}

class Autoplay {
public:
    // Presses and lets go of buttons for the coming frame. False once the game is won
    // and the win menu has been up for a moment.
    bool step(ek::World& w);

private:
    // The fingers, each on one job, as two thumbs and a spare would be.
    enum Finger { kMove, kStrike, kGuard, kMenu, kFingers };
    struct Touch {
        ek::Ref<ek::Object> button;  // held now, or null
        bool held_last_frame = false;
    };
    void hold(ek::World& w, Finger f, ek::Object* button);
    void release(ek::World& w, Finger f);
    void tap(ek::World& w, Finger f, ek::Object* button);  // down now, up the next frame
    bool menus(ek::World& w);
    void fight(ek::World& w, ek::Object& knight);
    void walk_to(ek::World& w, ek::Object& knight, float x, float slack);
    float safe_spot(ek::World& w, float from, float want) const;

    std::array<Touch, kFingers> fingers_{};
    std::string scene_;
    int won_frames_ = 0;
    float home_ = 0;  // where the knight waits between fights
    float left_ = -8, right_ = 8;  // the part of the level in view
};

#pragma once
// The game was tuned at 60 frames a second, and a few of its effects were written as
// something done once a frame: a jump's push, a burst of sparks, a nudge of the shaken
// camera, a jolt of a blown-up piece. Counted in frames they would change with the
// display (a 120 Hz phone jumps off the screen, a 30 Hz one not at all), so they are done
// once a sixtieth of a second instead. At 60 frames a second that is once a frame, as
// before.

namespace tempo {

// A sixtieth of a second, as the game's frames at 60 Hz measure it.
inline constexpr float kTick = 1.0f / 60.0f;

// One sixtieth, as a frame at 60 Hz would have had it: `start` and `end` are the seconds
// that frame had summed before and after it, from the thing's start; `ago` is how long
// before the present frame its start falls on the thing's own clock (0 for the one a 60 Hz
// frame takes, more for those a slow frame catches up on, below 0 for one taken early).
struct Tick {
    float start, end, ago;
};

// The sixtieths of something counted from the frame that starts it (a jump's press, a
// death): the first is that frame's, each next one is due a sixtieth later, once the
// thing's own clock is within half a sixtieth of its start. A slow frame takes several at
// once, a fast one sometimes none, a frame at 60 Hz exactly one.
class Ticks {
public:
    // A frame of `dt` seconds: `each(tick)` for every sixtieth now due, oldest first.
    template <class Each>
    void take(float dt, Each&& each) {
        if (started_) clock_ += dt;
        started_ = true;
        while (start_ <= clock_ + kTick / 2) next(each);
    }
    // The frame that ends the thing: every sixtieth still owed that starts before `until`
    // (a frame slower than 30 Hz can end it with some not yet due).
    template <class Each>
    void take_until(float until, Each&& each) {
        while (start_ < until) next(each);
    }

private:
    template <class Each>
    void next(Each& each) {
        each(Tick{start_, end_, clock_ - start_});
        start_ = end_;
        end_ += kTick;
    }

    bool started_ = false;
    float clock_ = 0;  // seconds since the first frame
    float start_ = 0, end_ = kTick;
};

}  // namespace tempo

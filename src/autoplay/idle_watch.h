#pragma once
// How long the knight has had nothing to do in a level: no foe he could walk into
// striking reach of within two seconds, and nothing falling within three units of him.
// The longest such stretch of each level goes into the code player's log, where the
// balance report reads it.
#include <vector>

#include "autoplay/sight.h"
#include "platform/object.h"

class IdleWatch {
public:
    static constexpr float kWalkSeconds = 2;
    static constexpr float kFallingReach = 3;

    // A new level, or the same one tried again.
    void restart();
    // Looks at the level as it stands, while the knight plays it: `seen` is what is in it.
    void step(const ek::World& w, ek::Object& knight, const std::vector<Sighting>& seen);
    // The longest stretch so far, in seconds of game time, the one under way included;
    // negative before the first step.
    float longest(const ek::World& w) const;

private:
    float longest_ = -1;
    float idle_from_ = -1;  // game time since which nothing was to be done, or -1
};

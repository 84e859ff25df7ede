#pragma once
// What a player sees of a level: each thing that can hurt the knight, by the way it does,
// gathered in one pass. The code player and its idle watch look with the same eyes.
#include <cstdint>
#include <vector>

#include "game/threat.h"
#include "platform/object.h"

// How the knight is built (its template): a strike reaches from its centre to
// attack point + range.
constexpr float kReach = 0.9f + 0.9f;
constexpr float kKnightHalf = 0.35f;

struct Sighting {
    ek::Object* object;  // for the step under way
    Threat::Way way;
    float halfWidth;
    float lane = 0, runsIn = 0, runsFor = 0;  // of one that rushes
};

// Every threat in the level now, in creation order; what falls, while it is still in the
// air. `seen` is emptied first.
void look_around(ek::World& w, std::vector<Sighting>& seen);

// The same look, frame after frame: it remembers which objects carry a threat, so that it
// asks only the objects made since its last look what they are.
class Eyes {
public:
    void look_around(ek::World& w, std::vector<Sighting>& seen);
    void forget();  // a new scene

private:
    std::vector<ek::Ref<ek::Object>> holders_;  // in creation order
    std::uint64_t seen_up_to_ = 0;              // the id of the newest object looked at
};

// Whether a knight walking from `from` toward `to` at `speed`, and stopping there, comes
// within `reach` of something dangerous from `start` to `end` seconds from now: something
// at x then, that falls through his height or runs along the ground at `moves` units a
// second (+ to the right).
bool walks_into(float from, float to, float speed, float x, float reach, float start, float end, float moves = 0);
// Seconds until something falling comes down to `height`, from its speed and the gravity
// on it: 0 once it is there, a large number for something that does not come down.
float seconds_to_fall(ek::Object& o, float height);

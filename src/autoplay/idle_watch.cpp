/*
 * Times the knight's idle stretches in game time: a step with nothing to do stamps the start, the
 * next busy one books the length, and asking for the longest counts a stretch still open.
 */
#include "autoplay/idle_watch.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"
#include "player/movement.h"

using namespace ek;

namespace {

bool busy(Object& knight, const std::vector<Sighting>& seen) {
    const float kx = knight.position().x;
    const Ref<Movement> legs = knight.find<Movement>();
    const float walk = IdleWatch::kWalkSeconds * (legs ? legs->speed : 0.0f);
    for (const Sighting& s : seen) {
        const float d = std::fabs(s.object->position().x - kx);
        // Only sideways distance counts: at speed 4, a foe of half width 0.9 keeps him busy up to
        // 8 + 0.9 + 1.8 = 10.7 units away.
        if (s.way == Threat::Way::falls ? d <= IdleWatch::kFallingReach : d - s.halfWidth - kReach <= walk) return true;
    }
    return false;
}

}  // namespace

// Drops an open stretch too, so it can't run on into the next try.
void IdleWatch::restart() { longest_ = idle_from_ = -1; }

void IdleWatch::step(const World& w, Object& knight, const std::vector<Sighting>& seen) {
    const float now = w.time();
    if (longest_ < 0) longest_ = 0;
    if (!busy(knight, seen)) {
        if (idle_from_ < 0) idle_from_ = now;
        return;
    }
    if (idle_from_ >= 0) longest_ = std::max(longest_, now - idle_from_);
    idle_from_ = -1;
}

float IdleWatch::longest(const World& w) const {
    if (longest_ < 0 || idle_from_ < 0) return longest_;
    return std::max(longest_, w.time() - idle_from_);
}

#include "autoplay/sight.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/physics.h"
#include "platform/world.h"

using namespace ek;

void look_around(World& w, std::vector<Sighting>& seen) {
    seen.clear();
    for (Object& o : w.objects()) {
        if (!o.active()) continue;
        Ref<Threat> threat = o.find<Threat>();
        std::optional<Threat::Sight> sight = threat ? threat->sight() : std::nullopt;
        if (!sight) continue;
        if (sight->way == Threat::Way::falls && (o.parent() || o.position().y < 0.3f)) continue;
        seen.push_back({&o, sight->way, sight->halfWidth, sight->lane, sight->runsIn, sight->runsFor});
    }
}

float seconds_to_fall(Object& o, float height) {
    constexpr float kNever = 1e9f;
    const float h = o.position().y - height;
    if (h <= 0) return 0;
    const Ref<Body> body = o.find<Body>();
    if (!body) return kNever;
    const float g = 9.81f * body->gravity_scale;
    const float v = -body->velocity().y;  // downward
    if (g <= 0) return v > 0 ? h / v : kNever;
    return (std::sqrt(v * v + 2 * g * h) - v) / g;
}

bool walks_into(float from, float to, float speed, float x, float reach, float start, float end) {
    auto at = [&](float t) {
        const float step = std::min(std::fabs(to - from), speed * t);
        return from + (to > from ? step : -step);
    };
    // He moves one way only, so where he is meanwhile lies between where he is then.
    const float a = at(start), b = at(end);
    return std::max(a, b) > x - reach && std::min(a, b) < x + reach;
}

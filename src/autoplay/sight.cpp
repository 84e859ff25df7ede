#include "autoplay/sight.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/physics.h"
#include "platform/world.h"

using namespace ek;

void look_around(World& w, std::vector<Sighting>& seen) { Eyes().look_around(w, seen); }

void Eyes::look_around(World& w, std::vector<Sighting>& seen) {
    // Object ids grow with each object made: the new ones are those past the last look.
    if (w.next_object_id() > seen_up_to_ + 1) {
        for (Object& o : w.objects())
            if (o.id() > seen_up_to_ && o.find<Threat>()) holders_.emplace_back(&o);
        seen_up_to_ = w.next_object_id() - 1;
    }
    seen.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < holders_.size(); ++i) {
        Object* o = holders_[i].get();
        if (!o) continue;  // gone
        holders_[kept++] = holders_[i];
        if (!o->active()) continue;
        const Threat* threat = o->find<Threat>().get();
        std::optional<Threat::Sight> sight = threat ? threat->sight() : std::nullopt;
        if (!sight) continue;
        if (sight->way == Threat::Way::falls && (o->parent() || o->position().y < 0.3f)) continue;
        seen.push_back({o, sight->way, sight->halfWidth, sight->lane, sight->runsIn, sight->runsFor});
    }
    holders_.resize(kept);
}

void Eyes::forget() {
    holders_.clear();
    seen_up_to_ = 0;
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

bool walks_into(float from, float to, float speed, float x, float reach, float start, float end, float moves) {
    auto knight = [&](float t) {
        const float step = std::min(std::fabs(to - from), speed * t);
        return from + (to > from ? step : -step);
    };
    auto gap = [&](float t) { return knight(t) - (x + moves * (t - start)); };
    // Each goes one way at a steady pace between these moments (he stops at most once),
    // so the gap between them is least at one of them, or it changes sign between two.
    const float stops = speed > 0 ? std::fabs(to - from) / speed : 0;
    const float moments[] = {start, std::clamp(stops, start, end), end};
    float before = gap(start);
    for (float t : moments) {
        const float g = gap(t);
        if (std::fabs(g) < reach || (g > 0) != (before > 0)) return true;
        before = g;
    }
    return false;
}

// Progress handed on across a scene load: a level saved while it is played goes on where
// it was, and the workbench starts one further on.
#include "engine/core/world_impl.h"
#include "engine/data/fields.h"

namespace ek {

namespace {
// "Spawner#ActiveAgent", "Hud/Gate#Door[1]": the behaviour's place in the scene.
std::string place_of(const Object& o, const Component& c) {
    int before = 0;
    for (const auto& other : WorldImpl::components(o)) {
        if (other.get() == &c) break;
        if (&other->type() == &c.type()) ++before;
    }
    return o.path() + "#" + c.type().name + (before ? "[" + std::to_string(before) + "]" : "");
}

// What data may set on it, as it stands: compared with its next build's.
std::string data_of(Component& c) {
    nlohmann::json j = nlohmann::json::object();
    for (const FieldInfo& f : c.type().fields)
        if (f.settable) j[f.name] = dump_value(*f.type, f.access(c), &f);
    j["enabled"] = c.enabled();
    return j.dump();
}

template <class F>
void each_keeping_progress(WorldImpl& w, F&& f) {
    for (Object& o : w.scene_objects())
        for (const auto& c : WorldImpl::components(o))
            if (c->type().progress && c->type().resume) f(o, *c);
}
}  // namespace

void WorldImpl::keep_progress() {
    progress_hand_on.by_place.clear();
    each_keeping_progress(*this, [&](Object& o, Component& c) {
        const std::string place = place_of(o, c);
        auto data = progress_data.find(place);
        if (data != progress_data.end()) progress_hand_on.by_place[place] = {data->second, c.type().progress(c)};
    });
}

void WorldImpl::hand_on_progress() {
    ProgressHandOn hand_on = std::exchange(progress_hand_on, {});
    progress_data.clear();
    each_keeping_progress(*this, [&](Object& o, Component& c) {
        const std::string place = place_of(o, c);
        std::string data = data_of(c);
        if (hand_on.to_all) {
            c.type().resume(c, *hand_on.to_all);
        } else if (auto kept = hand_on.by_place.find(place); kept != hand_on.by_place.end() && kept->second.first == data) {
            c.type().resume(c, kept->second.second);
        }
        progress_data[place] = std::move(data);
    });
}

}  // namespace ek

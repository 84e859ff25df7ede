#include "engine/app/state_dump.h"

#include "engine/core/world_impl.h"
#include "engine/data/fields.h"
#include "engine/physics/physics_system.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_json.h"

namespace ek {

nlohmann::json state_dump(World& world) {
    using nlohmann::json;
    json d;
    d["scene"] = world.scene_name();
    d["scene_index"] = world.active_scene_index();
    d["frame"] = world.frame_count();
    d["time"] = impl_of(world).clock.time;
    d["time_scale"] = world.time_scale();
    json statics = json::object();
    for (const StaticInfo& s : Statics::all().list()) statics[s.name] = dump_value(*s.type, s.value, nullptr);
    d["statics"] = statics;
    d["settings"] = settings_json(world.settings().values());
    json objects = json::array();
    for (Object& o : world.objects()) {
        Vec3 p = o.position();
        json jo{{"id", o.id()},
                {"name", o.name()},
                {"path", o.path()},
                {"tag", o.tag()},
                {"active_self", o.active_self()},
                {"active", o.active()},
                {"position", json::array({p.x, p.y, p.z})}};
        json bs = json::array();
        for (const auto& c : WorldImpl::components(o)) {
            if (!c->type().is_behaviour) continue;
            json fields = json::object();
            for (const FieldInfo& f : c->type().fields) fields[f.name] = dump_value(*f.type, f.access(*c), &f);
            bs.push_back({{"type", c->type().name}, {"enabled", c->enabled()}, {"fields", fields}});
        }
        jo["behaviours"] = bs;
        objects.push_back(jo);
    }
    d["objects"] = objects;
    return d;
}

nlohmann::json drawing_report(World& world, Renderer* renderer, const std::string& path) {
    using nlohmann::json;
    json d;
    if (renderer) {
        const DrawStats& s = renderer->stats();
        int w = 0, h = 0;
        renderer->output_size(w, h);
        d["blended"] = s.blended;
        d["opaque"] = s.opaque;
        d["copies"] = s.copies;
        d["picture"] = {s.picture_w, s.picture_h};
        d["output"] = {w, h};
        d["renders"] = renderer->renders();
        d["shown"] = renderer->shown();
    } else {
        d["blended"] = nullptr;
    }
    d["time"] = impl_of(world).clock.time;
    d["place"] = nullptr;
    if (Ref<Object> o = world.find_path(path)) {
        const auto* physics = impl_of(world).find_system<PhysicsSystem>();
        const Vec2 at = physics ? physics->drawn_place(*o).position : o->position().xy();
        d["place"] = {at.x, at.y};
    }
    return d;
}

}  // namespace ek

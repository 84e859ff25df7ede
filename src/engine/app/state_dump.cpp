/*
 * Builds three JSON views of a running world: its whole state, the cost of the last picture with
 * the place of one object, and the buttons and texts on the screen. Each call gathers its document
 * afresh from the world's systems and keeps nothing for the next. The screen view merges two
 * sources, the UiSystem's laid-out nodes and the DrawList's own items, into the same two arrays
 * with the same keys.
 */
#include "engine/app/state_dump.h"

#include <algorithm>
#include <string>

#include "engine/core/world_impl.h"
#include "engine/data/fields.h"
#include "engine/physics/physics_system.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_json.h"
#include "engine/ui/ui_system.h"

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
    // A static has no FieldInfo, hence the null where a component's field passes its own below.
    // The name is the key, so of two statics with one name the later would replace the earlier.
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
        // An array rather than an object keyed by type, so two behaviours of one type on the same
        // object both appear. It stays empty, but present, for an object with none.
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
        // Braces around two numbers make a JSON array, so a 640 by 360 picture gives [640, 360].
        // Pairs that start with a string, as in the lists above, make an object instead.
        d["picture"] = {s.picture_w, s.picture_h};
        d["output"] = {w, h};
        d["renders"] = renderer->renders();
        d["shown"] = renderer->shown();
    } else {
        // The one picture key written without a renderer; "opaque", "copies" and the rest are then
        // absent, not null.
        d["blended"] = nullptr;
    }
    d["time"] = impl_of(world).clock.time;
    d["place"] = nullptr;
    if (Ref<Object> o = world.find_path(path)) {
        const auto* physics = impl_of(world).find_system<PhysicsSystem>();
        // Physics, where the world has it, says where the object is drawn; otherwise the object's
        // own position serves, with z dropped.
        const Vec2 at = physics ? physics->drawn_place(*o).position : o->position().xy();
        d["place"] = {at.x, at.y};
    }
    return d;
}

namespace {
nlohmann::json box_of(float x, float y, float w, float h) { return nlohmann::json::array({x, y, w, h}); }

// A press of the button: the methods its data binds, then its keys and what it holds.
std::string what_it_does(const UiButton& b) {
    // Methods come in the order press, release, click, each followed by a space, and calls without
    // a method are skipped. With Aim on press and Fire on click the result starts "Aim Fire keys
    // ". The words "keys" and "holds" are there even when nothing follows them.
    std::string out;
    for (const auto* calls : {&b.on_press, &b.on_release, &b.on_click})
        for (const Call& c : *calls)
            if (c.method) out += c.method->name + " ";
    return out + "keys " + b.key + " holds " + b.holds;
}
}  // namespace

nlohmann::json ui_report(World& world) {
    using nlohmann::json;
    json buttons = json::array(), texts = json::array();
    WorldImpl& w = impl_of(world);
    // An engine's screen that shows buttons (the test ad, a watched run's controls) takes
    // every finger and key while it does: the scene's buttons then take none.
    const auto* dl = w.find_system<DrawList>();
    // One item with a button is enough. Without a DrawList this is false and the scene's buttons
    // are reported as usual.
    const bool screen_takes_all = dl && std::any_of(dl->items.begin(), dl->items.end(),
                                                    [](const DrawList::ScreenItem& i) { return i.button; });
    if (auto* ui = w.find_system<UiSystem>()) {
        const auto& nodes = ui->layout();
        const float scale = w.system<DrawList>().viewport.scale;
        // Counted by index because reachable() is asked by a node's place in the layout. A node
        // with both a button and a text can add an entry to each array.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const UiSystem::Node& n = nodes[i];
            const UiRect::Box& b = n.rect->box();
            const std::string name = n.rect->object().path();
            // The interactable flag is not part of this test: a button that is shown and reachable
            // but switched off is still listed, with "usable" false.
            if (!screen_takes_all && n.button && n.button->active_and_enabled() && ui->reachable(i))
                buttons.push_back({{"name", name},
                                   {"box", box_of(b.x, b.y, b.w, b.h)},
                                   {"does", what_it_does(*n.button)},
                                   {"usable", n.button->interactable}});
            // No check of screen_takes_all here: a screen that takes the fingers does not remove
            // the scene's texts from the report.
            if (n.text && n.text->active_and_enabled() && !n.text->text.empty()) {
                // As rendered for this screen where it was; else the size the data asks for.
                const TextSlot& slot = n.text->rendered();
                // Dividing by the viewport's scale turns rendered pixels into canvas pixels: a
                // slot 27 high at scale 0.5 gives 54. The tests for zero keep an unrendered text
                // or an unset scale from giving 0 or a division by zero.
                const float h = slot.h > 0 && scale > 0 ? static_cast<float>(slot.h) / scale : static_cast<float>(n.text->font_size);
                texts.push_back({{"name", name}, {"text", n.text->text}, {"box", box_of(b.x, b.y, b.w, b.h)}, {"height", h}});
            }
        }
    }
    if (dl)
        for (const DrawList::ScreenItem& item : dl->items) {
            // The label serves as the name, and again as "does" or "text", since these items have
            // no object path. The text pointer is followed unchecked, so each item must have one.
            json e{{"name", *item.text}, {"box", box_of(item.x, item.y, item.w, item.h)}};
            if (item.button) {
                e["does"] = *item.text;
                e["usable"] = true;
                buttons.push_back(e);
            } else {
                e["text"] = *item.text;
                e["height"] = item.h;
                texts.push_back(e);
            }
        }
    return {{"buttons", buttons}, {"texts", texts}};
}

}  // namespace ek

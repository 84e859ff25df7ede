#include "engine/data/reload.h"

#include <algorithm>
#include <utility>

#include "engine/anim/anim_def.h"
#include "engine/anim/anim_system.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_bank.h"
#include "engine/data/data_faults.h"
#include "engine/data/data_hash.h"
#include "engine/physics/physics_system.h"
#include "engine/render/art.h"
#include "platform/graphics.h"
#include "platform/object.h"

namespace ek {

namespace {

enum class Kind { none, art, animator, sounds, template_, scene, build_order };

struct Target {
    Kind kind = Kind::none;
    std::string name;
};

// Only the files the game reads while it runs, by their place under the data folder; a
// name that could step out of a folder is none of them.
Target classify(const WorldImpl& w, const std::string& file) {
    if (file == "sounds.json") return {Kind::sounds, ""};
    if (file == "build_order.json") return {Kind::build_order, ""};
    const auto slash = file.find('/');
    if (slash == std::string::npos || !file.ends_with(".json")) return {};
    const std::string folder = file.substr(0, slash);
    std::string name = file.substr(slash + 1, file.size() - slash - 1 - 5);
    if (!w.valid_name(name)) return {};
    if (folder == "art") return {Kind::art, name};
    if (folder == "animators") return {Kind::animator, name};
    if (folder == "templates") return {Kind::template_, name};
    if (folder == "scenes") return {Kind::scene, name};
    return {};
}

// A world of its own to build a file in, only to see its faults; what it logs is handed
// to the game's log by the caller, once.
struct Scratch {
    World world;
    WorldImpl& w = impl_of(world);
    explicit Scratch(const WorldImpl& game) {
        w.data_dir = game.data_dir;
        w.log.set_echo(false);
    }
};

bool art(WorldImpl& w, const std::string& name) {
    Textures& tex = textures(w.world);
    std::int64_t others = 0;  // the pixels of the rest of the world's art
    for (TextureId id : tex.named_with("art/"))
        if (tex.name(id) != "art/" + name) others += std::int64_t{tex.width(id)} * tex.height(id);
    return reload_art_file(w.world, w.data_dir + "/art/" + name + ".json", others).errors == 0;
}

bool animator(WorldImpl& w, const std::string& name) {
    AnimControllerDef def;
    bool loaded = false;
    auto faults = errors_while(w.log, [&] {
        loaded = load_anim_controller(w.data_dir, name, def, w.log);
        if (loaded) w.system<AnimSystem>().check_frames(def, true);
    });
    if (!loaded || !faults.empty()) return false;
    w.system<AnimSystem>().replace(name, std::move(def));
    return true;
}

bool sounds(WorldImpl& w) {
    SoundBank bank;
    bool loaded = false;
    auto faults = errors_while(w.log, [&] { loaded = load_sound_bank(w.data_dir, bank, w.log); });
    if (!loaded || !faults.empty()) return false;
    // A world that has not played a sound yet reads the file when it first does.
    if (auto* audio = w.find_system<AudioSystem>()) audio->replace_bank(std::move(bank));
    return true;
}

// Whether the loaded scene names the template, itself or through the templates it names.
bool scene_uses(const WorldImpl& w, const std::string& name) {
    std::vector<std::string> todo(w.scene_templates.begin(), w.scene_templates.end());
    std::set<std::string, std::less<>> seen;
    while (!todo.empty()) {
        std::string t = std::move(todo.back());
        todo.pop_back();
        if (t == name) return true;
        if (!seen.insert(t).second) continue;
        if (auto it = w.template_uses.find(t); it != w.template_uses.end())
            todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    return false;
}

// Builds what the game's log should hear of a check made on a world of its own.
template <class F>
bool checked(WorldImpl& w, F&& build) {
    Scratch scratch(w);
    bool built = false;
    auto faults = errors_while(scratch.w.log, [&] { built = build(scratch.w); });
    for (const std::string& f : faults) w.log.error(f);
    return built && faults.empty();
}

// The scene as the next start would build it, on a world of its own: its objects,
// templates and budget, and the bodies its physics would make.
bool check_whole_scene(WorldImpl& s, const std::string& name) {
    if (!s.check_scene(name)) return false;
    PhysicsSystem& physics = s.system<PhysicsSystem>();
    for (Object& o : s.scene_objects())
        if (!WorldImpl::parent_of(o)) physics.make_for_check(o);
    return true;
}

// The loaded scene again, from its file, where its cameras were.
void rebuild_scene(WorldImpl& w) {
    std::vector<std::pair<std::string, Vec3>> cameras;
    for (Object& o : w.scene_objects())
        if (component_of<Camera>(o)) cameras.emplace_back(o.path(), o.local_position());
    const std::string name = w.scene_name;
    w.keep_progress();
    if (!w.load_scene(name)) {
        w.progress_hand_on = {};
        return;
    }
    for (const auto& [path, at] : cameras)
        if (Object* o = w.find_path(path); o && component_of<Camera>(*o)) o->set_local_position(at);
}

bool template_file(WorldImpl& w, const std::string& name) {
    // Where the scene names it, the scene is checked whole with it: a template the next
    // start could not load whole is refused here.
    const bool used = scene_uses(w, name);
    if (!checked(w, [&](WorldImpl& s) {
            return used ? check_whole_scene(s, w.scene_name) : s.load_store_template(name) != nullptr;
        }))
        return false;
    auto it = w.store.find(name);
    if (it == w.store.end()) return true;  // not made yet: the first copy reads the file
    // The old tree leaves the store; the next scene load frees it with the scene's objects.
    Object* old = it->second;
    w.store.erase(it);
    w.template_uses.erase(name);
    if (!w.load_store_template(name)) {
        w.store.emplace(name, old);
        return false;
    }
    if (used) rebuild_scene(w);
    return true;
}

bool scene_file(WorldImpl& w, const std::string& name) {
    if (!checked(w, [&](WorldImpl& s) { return check_whole_scene(s, name); })) return false;
    if (name == w.scene_name) rebuild_scene(w);
    return true;
}

// The scenes' order anew: the loaded scene keeps running, at its new place (-1 when the
// order no longer has it), and the doors and menus go by the new order from now on.
bool build_order(WorldImpl& w) {
    std::vector<std::string> order;
    if (!checked(w, [&](WorldImpl& s) {
            order = s.read_build_order();
            return true;
        }))
        return false;
    w.ensure_build_order();  // the layers, read once
    w.build_order = std::move(order);
    const auto at = std::find(w.build_order.begin(), w.build_order.end(), w.scene_name);
    w.scene_index = at == w.build_order.end() ? -1 : static_cast<int>(at - w.build_order.begin());
    return true;
}

}  // namespace

namespace {
ReloadResult reload_one(WorldImpl& w, const std::string& file) {
    const Target t = classify(w, file);
    ReloadResult r;
    if (t.kind == Kind::none) {
        w.log.info("reload: " + file + " is read only at start: restart to see the change");
        w.notify([&](WorldListener& l) { l.reloaded(file, false); });
        return r;
    }
    r.errors = errors_while(w.log, [&] {
        switch (t.kind) {
        case Kind::art: r.ok = art(w, t.name); break;
        case Kind::animator: r.ok = animator(w, t.name); break;
        case Kind::sounds: r.ok = sounds(w); break;
        case Kind::template_: r.ok = template_file(w, t.name); break;
        case Kind::scene: r.ok = scene_file(w, t.name); break;
        case Kind::build_order: r.ok = build_order(w); break;
        case Kind::none: break;
        }
    });
    // A file that loads is the one in use, whatever its loading made others say (a scene
    // built again may log its own faults, as at any load).
    if (r.ok) r.errors.clear();
    else if (r.errors.empty()) r.errors.push_back(file + ": could not be read again");
    // Checked whole, a file that loads has no faults (a scene built again found none either).
    w.system<DataFaults>().set(file, r.errors, !r.ok);
    w.log.info(std::string("reload: ") + file + (r.ok ? ": in use" : ": kept the old version"));
    w.notify([&](WorldListener& l) { l.reloaded(file, r.ok); });
    return r;
}
}  // namespace

ReloadResult reload_data_file(World& world, const std::string& file) {
    WorldImpl& w = impl_of(world);
    WorldImpl::Making made(w);  // a load, as a scene's is
    // Of the files the game reads while it runs only: a name that steps out of the data
    // folder is read for nothing.
    const std::string hash = classify(w, file).kind != Kind::none ? file_hash(w.data_dir + "/" + file) : std::string();
    ReloadResult r = reload_one(w, file);
    r.hash = hash;
    if (!r.ok) return r;
    // What did not load may have failed for this file (a scene naming a template that had
    // a fault): each is tried again, and goes into use if it now loads.
    std::vector<std::string> waiting;
    for (const auto& [other, f] : w.system<DataFaults>().files())
        if (f.kept_old && other != file) waiting.push_back(other);
    for (const std::string& other : waiting) reload_one(w, other);
    return r;
}

}  // namespace ek

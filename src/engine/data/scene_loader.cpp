// Scenes and templates from data/: build order, layers, object trees with components.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/world_impl.h"
#include "engine/data/fields.h"

namespace ek {

using nlohmann::json;

namespace {

bool read_json(const std::string& path, json& out, std::string& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot open";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        out = json::parse(ss.str());
    } catch (const json::parse_error& e) {
        err = path + ": not valid JSON: " + e.what();
        return false;
    }
    return true;
}

}  // namespace

// Builds one document (a scene or a template file) into the world.
class DocumentBuilder {
public:
    DocumentBuilder(WorldImpl& w, std::string file, bool is_template_doc)
        : w_(w), file_(std::move(file)), template_doc_(is_template_doc) {}

    // `existing`: an object copied from a template that this entry adjusts.
    Object* build(const json& j, Object* parent, bool as_template, Object* tree_root, Object* existing = nullptr);
    void resolve_refs();
    bool ok() const { return errors_ == 0; }

    void error(const std::string& where, const std::string& what) {
        ++errors_;
        w_.log.error(where + ": " + what);
    }
    std::string where(const std::string& path) const { return file_ + ": object '" + path + "'"; }

private:
    void set_fields(Component& c, const json& spec, const std::string& path, Object* tree_root);
    WorldImpl& w_;
    std::string file_;
    bool template_doc_;
    int errors_ = 0;
    std::vector<RefRequest> refs_;
};

namespace {
Object* find_template(WorldImpl& w, std::string_view name) {
    if (auto it = w.inline_templates.find(name); it != w.inline_templates.end()) return it->second;
    return w.load_store_template(name);
}
}  // namespace

Object* DocumentBuilder::build(const json& j, Object* parent, bool as_template, Object* tree_root, Object* existing) {
    std::string parent_path = parent ? parent->path() + "/" : "";
    if (!j.is_object()) {
        error(file_, "an object entry under '" + parent_path + "' is not a JSON object");
        return nullptr;
    }
    std::string name = j.value("name", std::string());
    Object* o = existing;
    if (existing) {
        // keeps its name and what the template gave it; the entry's keys change it
    } else if (auto t = j.find("template"); t != j.end()) {
        if (!t->is_string() || !w_.valid_name(t->get<std::string>())) {
            error(where(parent_path + name), "template: expected a template name, got " + t->dump());
            return nullptr;
        }
        Object* src = find_template(w_, t->get<std::string>());
        if (!src) {
            error(where(parent_path + name), "template: no template '" + t->get<std::string>() + "'");
            return nullptr;
        }
        HandleMap map;
        std::vector<std::pair<Object*, const Object*>> pairs;
        o = &w_.copy_tree(*src, parent, map, pairs);
        w_.copy_fields(pairs, map);
        if (as_template) {
            // Copies are scene objects; a template built on a template is stored like one.
            for (auto& p : pairs) {
                w_.set_tag_index(*p.first, false);
                --w_.live_objects;
                p.first->is_template_ = true;
            }
            w_.behaviours.erase(std::remove_if(w_.behaviours.begin(), w_.behaviours.end(),
                                               [&](Behaviour* b) {
                                                   if (!b || !b->object().is_template()) return false;
                                                   --w_.unstarted;
                                                   return true;
                                               }),
                                w_.behaviours.end());
        }
        if (!name.empty()) o->set_name(name);
    } else {
        if (name.empty()) {
            error(file_, "an object under '" + parent_path + "' has no name");
            return nullptr;
        }
        o = &w_.new_object(name, parent, as_template);
    }
    if (!tree_root) tree_root = o;
    const std::string path = o->path();
    const std::string at = where(path);

    for (auto& [key, v] : j.items()) {
        if (key == "name" || key == "template" || key == "components" || key == "children") continue;
        if (key == "tag") {
            if (!v.is_string()) error(at, "tag: expected a string");
            else o->set_tag(v.get<std::string>());
        } else if (key == "layer") {
            int layer = v.is_string() ? w_.layer_index(v.get<std::string>()) : (v.is_number_integer() ? v.get<int>() : -1);
            if (layer < 0 || layer > 31) error(at, "layer: no layer " + v.dump() + " in data/layers.json");
            else o->layer_ = layer;
        } else if (key == "active") {
            if (!v.is_boolean()) error(at, "active: expected true or false");
            else o->active_self_ = v.get<bool>();
        } else if (key == "position") {
            Vec3 p;
            std::vector<RefRequest> none;
            std::string e = load_value(*detail::FieldTypeOf<Vec3>::get(), &p, v, nullptr, none, at, nullptr);
            if (!e.empty()) error(at, "position: " + e);
            else o->local_position_ = p;
        } else if (key == "rotation") {
            if (v.is_number()) o->local_rotation_ = deg_to_rad(v.get<float>());
            else if (v.is_array() && v.size() == 4 && v[0].is_number() && v[1].is_number() && v[2].is_number() &&
                     v[3].is_number())
                o->local_rotation_ = Quat{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()}.z_angle();
            else error(at, "rotation: expected degrees or a quaternion [x, y, z, w]");
        } else if (key == "scale") {
            Vec2 s;
            std::vector<RefRequest> none;
            std::string e = load_value(*detail::FieldTypeOf<Vec2>::get(), &s, v, nullptr, none, at, nullptr);
            if (!e.empty()) error(at, "scale: " + e);
            else o->local_scale_ = s;
        } else {
            error(at, "unknown key '" + key + "'");
        }
    }

    if (auto comps = j.find("components"); comps != j.end()) {
        if (!comps->is_array()) {
            error(at, "components: expected a list");
        } else {
            std::vector<const Component*> overridden;
            for (const json& spec : *comps) {
                if (!spec.is_object() || !spec.contains("type") || !spec["type"].is_string()) {
                    error(at, "a component has no \"type\"");
                    continue;
                }
                std::string type_name = spec["type"].get<std::string>();
                const TypeInfo* type = Registry::types().find(type_name);
                if (!type) {
                    error(at, "unknown component type '" + type_name + "'");
                    continue;
                }
                // On a copy of a template, a listed type sets the copy's own component first.
                Component* target = nullptr;
                for (auto& c : o->components_)
                    if (&c->type() == type && std::find(overridden.begin(), overridden.end(), c.get()) == overridden.end()) {
                        target = c.get();
                        break;
                    }
                if (!target) target = &w_.new_component(*o, *type);
                overridden.push_back(target);
                if (as_template && type->is_behaviour) {
                    auto& bs = w_.behaviours;
                    auto it = std::find(bs.begin(), bs.end(), static_cast<Behaviour*>(target));
                    if (it != bs.end()) {
                        bs.erase(it);
                        --w_.unstarted;
                    }
                }
                set_fields(*target, spec, path, tree_root);
            }
        }
    }
    if (auto kids = j.find("children"); kids != j.end()) {
        if (!kids->is_array()) error(at, "children: expected a list");
        else
            for (const json& k : *kids) {
                // On a copy of a template, an entry naming one of its children changes that child.
                Object* same = nullptr;
                if (k.is_object() && !k.contains("template") && k.contains("name") && k["name"].is_string() &&
                    !o->template_name().empty())
                    same = o->child(k["name"].get<std::string>());
                build(k, o, as_template, tree_root, same);
            }
    }
    return o;
}

void DocumentBuilder::set_fields(Component& c, const json& spec, const std::string& path, Object* tree_root) {
    const TypeInfo& type = c.type();
    for (auto& [key, v] : spec.items()) {
        if (key == "type") continue;
        std::string at = where(path) + ": " + type.name + "." + key;
        if (key == "enabled") {
            if (!v.is_boolean()) error(at, "expected true or false");
            else c.enabled_ = v.get<bool>();
            continue;
        }
        const FieldInfo* f = type.field(key);
        if (!f) {
            error(where(path) + ": " + type.name, "unknown field '" + key + "'");
            continue;
        }
        if (!f->settable) {
            error(where(path) + ": " + type.name, "field '" + key + "' is not set from data");
            continue;
        }
        std::string e = load_value(*f->type, f->access(c), v, f, refs_, at, tree_root);
        if (!e.empty()) error(at, e);
    }
}

void DocumentBuilder::resolve_refs() {
    for (const RefRequest& r : refs_) {
        const std::string& text = r.text;
        Object* target = nullptr;
        if (!text.empty() && text[0] == '@') {
            std::string rest = text.substr(1);
            auto slash = rest.find('/');
            std::string tname = rest.substr(0, slash);
            if (!w_.valid_name(tname)) {
                error(r.where, "not a template name: '" + text + "'");
                continue;
            }
            target = find_template(w_, tname);
            if (target && slash != std::string::npos) target = target->find_path(rest.substr(slash + 1));
        } else if (!text.empty() && text[0] == '.') {
            target = r.tree_root ? r.tree_root->find_path(text) : nullptr;
        } else if (template_doc_) {
            error(r.where, "a template refers to its own objects as \"./path\" or to templates as \"@name\", not '" +
                               text + "'");
            continue;
        } else {
            target = w_.world.find_path(text);
        }
        if (!target) {
            error(r.where, "no object '" + text + "'");
            continue;
        }
        Handled* h = r.type->target_on(*target);
        if (!h) {
            error(r.where, "object '" + text + "' has no " + (r.type->ref_to_object ? "object" : "component of that type"));
            continue;
        }
        r.slot->set_handled(h);
    }
    refs_.clear();
}

void WorldImpl::copy_fields(const std::vector<std::pair<Object*, const Object*>>& pairs, const HandleMap& map) {
    for (const auto& [dst, src] : pairs) {
        for (std::size_t i = 0; i < src->components_.size(); ++i) {
            Component& d = *dst->components_[i];
            Component& s = *src->components_[i];
            for (const FieldInfo& f : s.type().fields) copy_value(*f.type, f.access(d), f.access(s), map);
        }
    }
}

bool WorldImpl::valid_name(std::string_view name) const {
    if (name.empty() || name.size() > 64) return false;
    for (char ch : name) {
        bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
        if (!ok) return false;
    }
    return true;
}

int WorldImpl::layer_index(std::string_view name) const {
    for (std::size_t i = 0; i < layer_names.size(); ++i)
        if (layer_names[i] == name) return static_cast<int>(i);
    return -1;
}

bool WorldImpl::ensure_build_order() {
    if (build_order_loaded) return true;
    build_order_loaded = true;
    json j;
    std::string err;
    const std::string bo = data_dir + "/build_order.json";
    if (!read_json(bo, j, err)) {
        log.error(err);
    } else if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        log.error(bo + ": expected {\"scenes\": [names]}");
    } else {
        for (const json& s : j["scenes"]) {
            if (!s.is_string() || !valid_name(s.get<std::string>())) log.error(bo + ": scenes: not a scene name: " + s.dump());
            else build_order.push_back(s.get<std::string>());
        }
    }
    layer_names = {"Default"};
    const std::string lp = data_dir + "/layers.json";
    if (read_json(lp, j, err)) {
        if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array() || j["layers"].size() > 32) {
            log.error(lp + ": expected {\"layers\": [up to 32 names]}");
        } else {
            layer_names.clear();
            for (const json& s : j["layers"]) layer_names.push_back(s.is_string() ? s.get<std::string>() : "");
        }
        // Pairs of layers whose colliders never touch, for the physics.
        if (auto ig = j.find("ignore"); ig != j.end()) {
            if (!ig->is_array()) log.error(lp + ": ignore: expected a list of [layer, layer] pairs");
            else
                for (const json& p : *ig) {
                    int a = -1, b = -1;
                    if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string()) {
                        a = layer_index(p[0].get<std::string>());
                        b = layer_index(p[1].get<std::string>());
                    }
                    if (a < 0 || b < 0) log.error(lp + ": ignore: not a pair of known layers: " + p.dump());
                    else layer_ignore.emplace_back(a, b);
                }
        }
    }
    return true;
}

Object* WorldImpl::load_store_template(std::string_view name) {
    if (auto it = store.find(name); it != store.end()) return it->second;
    if (!valid_name(name)) {
        log.error("not a template name: '" + std::string(name) + "'");
        return nullptr;
    }
    ensure_build_order();
    const std::string file = data_dir + "/templates/" + std::string(name) + ".json";
    json j;
    std::string err;
    if (!read_json(file, j, err)) {
        log.error(err);
        return nullptr;
    }
    if (j.is_object() && !j.contains("name")) j["name"] = std::string(name);
    DocumentBuilder b(*this, file, true);
    Object* root = b.build(j, nullptr, true, nullptr);
    if (!root) return nullptr;
    store.emplace(std::string(name), root);
    b.resolve_refs();
    return root;
}

bool WorldImpl::load_scene(const std::string& name) {
    ensure_build_order();
    if (!valid_name(name)) {
        log.error("not a scene name: '" + name + "'");
        return false;
    }
    const std::string file = data_dir + "/scenes/" + name + ".json";
    json j;
    std::string err;
    if (!read_json(file, j, err)) {
        log.error(err);
        return false;
    }
    if (!j.is_object()) {
        log.error(file + ": expected {\"objects\": [...], \"templates\": [...]}");
        return false;
    }
    clear_scene();
    scene_name = name;
    scene_index = -1;
    for (std::size_t i = 0; i < build_order.size(); ++i)
        if (build_order[i] == name) scene_index = static_cast<int>(i);

    DocumentBuilder b(*this, file, false);
    if (auto t = j.find("templates"); t != j.end() && t->is_array()) {
        for (const json& tj : *t) {
            Object* root = b.build(tj, nullptr, true, nullptr);
            if (root) inline_templates[root->name()] = root;
        }
    }
    std::vector<Object*> roots;
    if (auto o = j.find("objects"); o != j.end() && o->is_array()) {
        for (const json& oj : *o)
            if (Object* r = b.build(oj, nullptr, false, nullptr)) roots.push_back(r);
    }
    for (auto& [key, v] : j.items())
        if (key != "objects" && key != "templates") b.error(file, "unknown key '" + key + "'");
    b.resolve_refs();
    if (events) events->scene_loaded(scene_name, scene_index);
    for (Object* r : roots)
        if (!r->freed_) activate_tree(*r);
    return true;
}

void WorldImpl::apply_scene_request() {
    if (!requested_scene) return;
    std::string name = std::move(*requested_scene);
    requested_scene.reset();
    load_scene(name);
}

// --- World facade ---

void World::load_scene(std::string_view name) {
    WorldImpl& w = *impl_;
    w.ensure_build_order();
    if (std::find(w.build_order.begin(), w.build_order.end(), name) == w.build_order.end()) {
        w.log.error("no scene '" + std::string(name) + "' in the build order");
        return;
    }
    w.requested_scene = std::string(name);
}

void World::load_scene(int index) {
    WorldImpl& w = *impl_;
    w.ensure_build_order();
    if (index < 0 || static_cast<std::size_t>(index) >= w.build_order.size()) {
        w.log.error("no scene at position " + std::to_string(index) + " of the build order (" +
                    std::to_string(w.build_order.size()) + " scenes)");
        return;
    }
    w.requested_scene = w.build_order[static_cast<std::size_t>(index)];
}

bool World::load_scene_now(std::string_view name) { return impl_->load_scene(std::string(name)); }
int World::active_scene_index() const { return impl_->scene_index; }
const std::string& World::scene_name() const { return impl_->scene_name; }
const std::vector<std::string>& World::build_order() const {
    impl_->ensure_build_order();
    return impl_->build_order;
}

Ref<Object> World::load_template(std::string_view name) {
    return Ref<Object>(impl_->load_store_template(name));
}

}  // namespace ek

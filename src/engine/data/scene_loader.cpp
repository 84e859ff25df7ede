// Scenes and templates from data/: build order, layers, object trees with components.
#include <filesystem>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/names.h"
#include "engine/core/world_impl.h"
#include "engine/data/data_faults.h"
#include "engine/data/fields.h"
#include "engine/data/json_read.h"
#include "engine/data/name_check.h"

namespace ek {

using nlohmann::json;

namespace {

bool read_json(const std::string& path, json& out, std::string& err) {
    JsonRead r = read_json_file(path);
    if (!r.ok()) {
        err = r.error;
        return false;
    }
    out = std::move(r.doc);
    return true;
}

}  // namespace

// Builds one document (a scene or a template file) into the world.
class DocumentBuilder {
public:
    DocumentBuilder(WorldImpl& w, std::string file, bool is_template_doc)
        : w_(w), file_(std::move(file)), template_doc_(is_template_doc) {
        if (file_.size() > w_.data_dir.size() && file_.compare(0, w_.data_dir.size(), w_.data_dir) == 0 &&
            file_[w_.data_dir.size()] == '/')
            data_file_ = file_.substr(w_.data_dir.size() + 1);
    }

    // `place`: where the entry stands in its list ("objects: item 3"), for the faults of the
    // entry as a whole; empty for a template file's own root. `at`: the same as a JSON
    // pointer ("/objects/3"), kept for the workbench's saves. `existing`: an object copied
    // from a template that this entry adjusts.
    Object* build(const json& j, const std::string& place, const std::string& at, Object* parent, bool as_template,
                  Object* tree_root, Object* existing = nullptr, int depth = 0);
    // Once every entry is built: refs and calls find their targets, then each component
    // type checks what only the whole document can tell.
    void finish();
    bool ok() const { return errors_ == 0; }

    void error(const std::string& where, const std::string& what) {
        ++errors_;
        // Once the budget is spent, what is missing for it (refs to objects left out) is
        // not news.
        if (!w_.load_budget.spent) w_.log.error(where + ": " + what);
    }
    std::string where(const std::string& path) const { return file_ + ": object '" + path + "'"; }
    std::string entry_at(const std::string& place) const { return place.empty() ? file_ : file_ + ": " + place; }
    bool budget_spent() const { return w_.load_budget.spent; }

private:
    // Takes `objects` and `components` from the load's budget; false (said once for the
    // whole load) when they would pass it.
    bool charge(std::size_t objects, std::size_t components, const std::string& path, const std::string& copied);
    Object* make_object(const json& j, const std::string& name, const std::string& place, Object* parent,
                        bool as_template, Object* existing, const std::string& parent_path);
    void build_children(Object& o, const json& kids, const std::string& at, bool as_template, Object* tree_root,
                        int depth);
    void set_object_keys(Object& o, const json& j, const std::string& at);
    void build_components(Object& o, const json& list, const std::string& path, Object* tree_root);
    static std::unordered_map<std::string, int> count_types(const json& list);
    const TypeInfo* component_type(const json& entry, const std::string& item);
    // `at`: the component's entry in errors ("file: object 'A': BoxShape").
    void set_fields(Component& c, const json& entry, const std::string& at, Object* tree_root);
    Object* ref_target(const RefRequest& r);
    std::vector<std::string> template_names() const;
    static std::vector<std::string> tree_paths(const Object& root, const std::string& as);
    void resolve_refs();
    void bind_components();

    // A copy of one of the document's own templates, made while the template's refs still
    // wait for the rest of the document: once they are bound, the copy takes them as a
    // copy made at run time would (refs inside the tree to the copy's own objects).
    struct EarlyCopy {
        std::size_t refs_before = 0;  // the refs queued when it was made: the template's own
        std::vector<std::pair<Object*, const Object*>> pairs;
        HandleMap map;
    };
    void take_template_refs(const EarlyCopy& copy);

    WorldImpl& w_;
    std::string file_;
    std::string data_file_;  // file_ from the data folder ("scenes/Wave.json")
    bool template_doc_;
    int errors_ = 0;
    std::vector<RefRequest> refs_;
    std::vector<EarlyCopy> early_copies_;
    // The fields that an entry set on a copy: what the template held there does not come back.
    std::set<std::pair<const Component*, const FieldInfo*>> set_on_copy_;
    std::vector<Object*> built_;  // every object this document made, copies of templates included
};

namespace {
// Opens a load's budget, or joins the one of the load it is part of.
class BudgetScope {
public:
    explicit BudgetScope(WorldImpl& w) : b_(w.load_budget) {
        if (b_.depth++ == 0) b_ = WorldImpl::LoadBudget{1, 0, 0, false, {}};
    }
    ~BudgetScope() { --b_.depth; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    WorldImpl::LoadBudget& b_;
};

void count_tree(const Object& o, std::size_t& objects, std::size_t& components) {
    ++objects;
    components += WorldImpl::components(o).size();
    for (const Object* k : WorldImpl::children_of(o)) count_tree(*k, objects, components);
}

Object* find_template(WorldImpl& w, std::string_view name) {
    if (auto it = w.inline_templates.find(name); it != w.inline_templates.end()) return it->second;
    return w.load_store_template(name);
}

// " would pass the ... budget (... made so far, through templates A > B); the rest of the
// load is left out": the chain runs from the scene's own template being built, through
// the stored ones loading, to `last`.
std::string past_the_budget(const WorldImpl& w, const std::string& last) {
    std::vector<std::string> chain;
    if (!w.inline_building.empty()) chain.push_back(w.inline_building);
    chain.insert(chain.end(), w.templates_loading.begin(), w.templates_loading.end());
    if (!last.empty()) chain.push_back(last);
    std::string through;
    for (const std::string& t : chain) through += (through.empty() ? "" : " > ") + t;
    const WorldImpl::LoadBudget& b = w.load_budget;
    return " would pass the " + std::to_string(kMaxLoadObjects) + " objects and " + std::to_string(kMaxLoadComponents) +
           " components one scene load may make (" + std::to_string(b.objects) + " and " +
           std::to_string(b.components) + " made so far" +
           (chain.size() > 1 ? ", through templates " + through : std::string()) + "); the rest of the load is left out";
}

// Object names become the steps of ref paths, so they cannot hold the separator.
bool valid_object_name(const std::string& n) { return !n.empty() && n.find('/') == std::string::npos; }
}  // namespace

bool DocumentBuilder::charge(std::size_t objects, std::size_t components, const std::string& path,
                             const std::string& copied) {
    WorldImpl::LoadBudget& b = w_.load_budget;
    if (b.spent) return false;
    if (b.objects + objects <= kMaxLoadObjects && b.components + components <= kMaxLoadComponents) {
        b.objects += objects;
        b.components += components;
        return true;
    }
    std::string what = "template: the copy of '" + copied + "' (" + std::to_string(objects) + " objects, " +
                       std::to_string(components) + " components)";
    if (copied.empty()) what = "the object";
    error(where(path), what + past_the_budget(w_, copied));
    b.spent = true;
    return false;
}

Object* DocumentBuilder::build(const json& j, const std::string& place, const std::string& at, Object* parent,
                               bool as_template, Object* tree_root, Object* existing, int depth) {
    if (budget_spent()) return nullptr;
    if (!j.is_object()) {
        error(entry_at(place), "expected an object entry, got " + json_excerpt(j));
        return nullptr;
    }
    if (depth > kMaxObjectDepth) {
        error(entry_at(place), "objects nested deeper than " + std::to_string(kMaxObjectDepth));
        return nullptr;
    }
    std::string name;
    if (auto n = j.find("name"); n != j.end()) {
        if (!n->is_string() || !valid_object_name(n->get<std::string>())) {
            error(entry_at(place), "name: expected a name without '/', got " + json_excerpt(*n));
            return nullptr;
        }
        name = n->get<std::string>();
    }
    if (depth == 0 && !template_doc_) w_.inline_building = as_template ? name : std::string();
    Object* o = make_object(j, name, place, parent, as_template, existing, parent ? parent->path() + "/" : "");
    if (!o) return nullptr;
    if (!data_file_.empty()) w_.data_entries[o->id()] = {data_file_, at, !template_doc_};
    if (!tree_root) tree_root = o;
    const std::string path = o->path();
    set_object_keys(*o, j, where(path));
    if (auto comps = j.find("components"); comps != j.end()) build_components(*o, *comps, path, tree_root);
    if (auto kids = j.find("children"); kids != j.end()) {
        if (!kids->is_array()) error(where(path), "children: expected a list");
        else build_children(*o, *kids, at, as_template, tree_root, depth);
    }
    return o;
}

void DocumentBuilder::build_children(Object& o, const json& kids, const std::string& at, bool as_template,
                                     Object* tree_root, int depth) {
    const std::string list = "object '" + o.path() + "': children: item ";
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const json& k = kids[i];
        // On a copy of a template, an entry naming one of its children changes that child.
        Object* same = nullptr;
        if (k.is_object() && !k.contains("template") && k.contains("name") && k["name"].is_string() &&
            !o.template_name().empty())
            same = WorldImpl::child_of(o, k["name"].get<std::string>());
        build(k, list + std::to_string(i), at + "/children/" + std::to_string(i), &o, as_template, tree_root, same,
              depth + 1);
    }
}

// The entry's object: the copy it adjusts, a fresh copy of the template it names, or a new one.
Object* DocumentBuilder::make_object(const json& j, const std::string& name, const std::string& place,
                                     Object* parent, bool as_template, Object* existing,
                                     const std::string& parent_path) {
    if (existing) return existing;  // keeps its name and what the template gave it
    auto t = j.find("template");
    if (t == j.end()) {
        if (name.empty()) {
            error(entry_at(place), "an object without a template needs a name");
            return nullptr;
        }
        if (!charge(1, 0, parent_path + name, "")) return nullptr;
        Object& o = w_.new_object(name, parent, as_template);
        built_.push_back(&o);
        return &o;
    }
    // A copy without a name of its own is known by its place in the list.
    const std::string at = name.empty() ? entry_at(place) : where(parent_path + name);
    if (!t->is_string() || !w_.valid_name(t->get<std::string>())) {
        error(at, "template: expected a template name, got " + json_excerpt(*t));
        return nullptr;
    }
    const std::string tname = t->get<std::string>();
    // One of the scene's own templates built on itself (or holding a copy of itself) would
    // copy itself forever; the stored template of that name is not what it means.
    if (as_template && !template_doc_ && tname == w_.inline_building && !w_.inline_templates.count(tname)) {
        error(at, "template: the scene's template '" + tname + "' copies itself");
        return nullptr;
    }
    Object* src = find_template(w_, tname);
    if (budget_spent()) return nullptr;  // spent while the template loaded: said there
    if (!src) {
        error(at, "template: no template '" + tname + "'" + did_you_mean(tname, template_names()));
        return nullptr;
    }
    std::size_t objects = 0, components = 0;
    count_tree(*src, objects, components);
    if (!charge(objects, components, parent_path + (name.empty() ? src->name() : name), tname)) return nullptr;
    HandleMap map;
    std::vector<std::pair<Object*, const Object*>> pairs;
    Object& o = w_.copy_tree(*src, parent, map, pairs);
    w_.copy_fields(pairs, map);
    if (!as_template && !template_doc_) w_.reach_template(*src);
    for (auto& p : pairs) built_.push_back(p.first);
    // The scene's own templates are built by this document, their refs not bound yet.
    if (!template_doc_ && w_.inline_templates.count(tname))
        early_copies_.push_back({refs_.size(), std::move(pairs), std::move(map)});
    // Copies are scene objects; a template built on a template is stored like one.
    if (as_template) w_.make_template(o);
    if (!name.empty()) o.set_name(name);
    return &o;
}

void DocumentBuilder::set_object_keys(Object& o, const json& j, const std::string& at) {
    for (auto& [key, v] : j.items()) {
        if (key == "name" || key == "template" || key == "components" || key == "children") continue;
        if (key == "tag") {
            if (!v.is_string()) error(at, "tag: expected a string");
            else o.set_tag(v.get<std::string>());
        } else if (key == "layer") {
            int layer = -1;
            if (v.is_string()) layer = w_.layer_index(v.get<std::string>());
            else if (v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
                     v.get<std::int64_t>() < static_cast<std::int64_t>(w_.layer_names.size()))
                layer = static_cast<int>(v.get<std::int64_t>());
            if (layer < 0)
                error(at, "layer: no layer " + json_excerpt(v) + " in layers.json" +
                              (v.is_string() ? did_you_mean(v.get<std::string>(), w_.layer_names) : std::string()));
            else o.set_layer(layer);
        } else if (key == "active") {
            if (!v.is_boolean()) error(at, "active: expected true or false");
            else WorldImpl::load_active(o, v.get<bool>());
        } else if (key == "position") {
            Vec3 p;
            std::string e = load_value(*detail::FieldTypeOf<Vec3>::get(), &p, v);
            if (!e.empty()) error(at, "position: " + e);
            else WorldImpl::load_position(o, p);
        } else if (key == "rotation") {
            // Degrees about z, or a quaternion [x, y, z, w] of which the turn about z counts.
            float q[4] = {0, 0, 0, 1};
            const FieldType& real = *detail::FieldTypeOf<float>::get();
            std::string e;
            if (v.is_number()) e = load_value(real, &q[0], v);
            else if (!v.is_array() || v.size() != 4) e = "expected degrees or a quaternion [x, y, z, w]";
            else
                for (std::size_t i = 0; i < 4 && e.empty(); ++i) e = load_value(real, &q[i], v[i]);
            if (!e.empty()) error(at, "rotation: " + e);
            else WorldImpl::load_rotation(o, v.is_number() ? deg_to_rad(q[0]) : Quat{q[0], q[1], q[2], q[3]}.z_angle());
        } else if (key == "scale") {
            Vec2 s;
            std::string e = load_value(*detail::FieldTypeOf<Vec2>::get(), &s, v);
            if (!e.empty()) error(at, "scale: " + e);
            else WorldImpl::load_scale(o, s);
        } else {
            error(at, "unknown key '" + key + "'");
        }
    }
}

void DocumentBuilder::build_components(Object& o, const json& list, const std::string& path, Object* tree_root) {
    const std::string at = where(path);
    if (!list.is_array()) {
        error(at, "components: expected a list");
        return;
    }
    if (list.size() + WorldImpl::components(o).size() > kMaxComponents) {
        error(at, "components: more than " + std::to_string(kMaxComponents) + " on one object");
        return;
    }
    // On a copy of a template, a listed type sets the copy's own component of that type
    // first (the first not yet set, so two listed BoxShapes set the copy's two): one
    // cursor per type keeps the matching linear.
    std::unordered_map<const TypeInfo*, std::size_t> next_of_type;
    std::unordered_map<std::string, int> listed = count_types(list);
    for (std::size_t n = 0; n < list.size(); ++n) {
        const json& entry = list[n];
        const std::string item = at + ": components: item " + std::to_string(n);
        const TypeInfo* type = component_type(entry, item);
        if (!type) continue;
        Component* target = nullptr;
        auto& comps = WorldImpl::components(o);
        std::size_t& i = next_of_type[type];
        while (i < comps.size() && &comps[i]->type() != type) ++i;
        if (i < comps.size()) target = comps[i++].get();
        if (!target) {
            if (!charge(0, 1, path, "")) return;
            target = &w_.new_component(o, *type);
            i = comps.size();  // past the new one: later entries of the type make their own
        }
        // The type tells an entry's faults apart, unless the list holds the type twice.
        const bool twice = listed[entry["type"].get<std::string>()] > 1;
        set_fields(*target, entry, (twice ? item : at) + ": " + type->name, tree_root);
    }
}

// How often each type is named in a components list.
std::unordered_map<std::string, int> DocumentBuilder::count_types(const json& list) {
    std::unordered_map<std::string, int> listed;
    for (const json& entry : list) {
        if (!entry.is_object()) continue;
        auto t = entry.find("type");
        if (t != entry.end() && t->is_string()) ++listed[t->get<std::string>()];
    }
    return listed;
}

// The registered type a component entry names; null, said at `item`, when there is none.
const TypeInfo* DocumentBuilder::component_type(const json& entry, const std::string& item) {
    if (!entry.is_object()) {
        error(item, "expected a component {\"type\": name, ...}, got " + json_excerpt(entry));
        return nullptr;
    }
    auto t = entry.find("type");
    if (t == entry.end() || !t->is_string()) {
        error(item, t == entry.end() ? "no \"type\"" : "type: expected a component type's name, got " + json_excerpt(*t));
        return nullptr;
    }
    const TypeInfo* type = Registry::types().find(t->get<std::string>());
    if (!type) error(item, "unknown component type '" + t->get<std::string>() + "'");
    return type;
}

void DocumentBuilder::set_fields(Component& c, const json& entry, const std::string& at, Object* tree_root) {
    const TypeInfo& type = c.type();
    for (auto& [key, v] : entry.items()) {
        if (key == "type") continue;
        std::string field_at = at + "." + key;
        if (key == "enabled") {
            if (!v.is_boolean()) error(field_at, "expected true or false");
            else WorldImpl::load_enabled(c, v.get<bool>());
            continue;
        }
        const FieldInfo* f = type.field(key);
        if (!f) {
            error(at, "unknown field '" + key + "'");
            continue;
        }
        if (!f->settable) {
            error(at, "field '" + key + "' is not set from data");
            continue;
        }
        set_on_copy_.emplace(&c, f);
        std::string e =
            load_value(*f->type, f->access(c), v, f, FieldPlace{&refs_, field_at, tree_root, &w_.layer_names});
        if (e.empty()) e = field_name_fault(w_, *f, f->access(c));
        if (!e.empty()) error(field_at, e);
    }
}

void DocumentBuilder::finish() {
    resolve_refs();
    bind_components();
}

// "@Template/child" (resource store or inline), "./child" (the entry's own tree) or a
// scene path ("HUD/HealthBar"); a template refers to no scene object.
Object* DocumentBuilder::ref_target(const RefRequest& r) {
    const std::string& text = r.text;
    Object* target = nullptr;
    // What the ref could have named, for the error: the paths where it looked.
    std::vector<std::string> near;
    if (!text.empty() && text[0] == '@') {
        std::string rest = text.substr(1);
        auto slash = rest.find('/');
        std::string tname = rest.substr(0, slash);
        if (!w_.valid_name(tname)) {
            error(r.where, "not a template name: '" + text + "'");
            return nullptr;
        }
        target = find_template(w_, tname);
        if (!target) {
            error(r.where, "no template '" + tname + "'" + did_you_mean(tname, template_names()));
            return nullptr;
        }
        if (slash != std::string::npos) {
            Object* root = target;
            target = WorldImpl::path_from(*root, rest.substr(slash + 1));
            if (!target) near = tree_paths(*root, "@" + tname);
        }
    } else if (!text.empty() && text[0] == '.') {
        target = r.tree_root ? WorldImpl::path_from(*r.tree_root, text) : nullptr;
        if (!target && r.tree_root) near = tree_paths(*r.tree_root, ".");
    } else if (template_doc_) {
        error(r.where,
              "a template refers to its own objects as \"./path\" or to templates as \"@name\", not '" + text + "'");
        return nullptr;
    } else {
        target = w_.find_path(text);
        if (!target)
            for (Object& o : w_.scene_objects()) near.push_back(o.path());
    }
    if (!target) error(r.where, "no object '" + text + "'" + did_you_mean(text, near));
    return target;
}

// The document's own templates and the stored ones, by name.
std::vector<std::string> DocumentBuilder::template_names() const {
    std::vector<std::string> names = known_names(w_, NameKind::template_);
    for (const auto& [name, t] : w_.inline_templates) names.push_back(name);
    return names;
}

// "ROOT/child/grandchild" for every object below `root`, as a ref would write them.
std::vector<std::string> DocumentBuilder::tree_paths(const Object& root, const std::string& as) {
    std::vector<std::string> out;
    for (const Object* k : WorldImpl::children_of(root)) {
        const std::string p = as + "/" + k->name();
        out.push_back(p);
        for (std::string& d : tree_paths(*k, p)) out.push_back(std::move(d));
    }
    return out;
}

namespace {
bool holds_refs(const FieldType& t) {
    return t.kind == FieldKind::ref || t.kind == FieldKind::call || (t.kind == FieldKind::list && holds_refs(*t.element));
}
}  // namespace

void DocumentBuilder::take_template_refs(const EarlyCopy& copy) {
    for (const auto& [dst, src] : copy.pairs) {
        const auto& to = WorldImpl::components(*dst);
        const auto& from = WorldImpl::components(*src);
        for (std::size_t i = 0; i < from.size(); ++i)
            for (const FieldInfo& f : from[i]->type().fields)
                if (holds_refs(*f.type) && !set_on_copy_.count({to[i].get(), &f}))
                    copy_value(*f.type, f.access(*to[i]), f.access(*from[i]), copy.map);
    }
}

// In the order the document made them: a template's refs are bound before a copy of it
// takes them, and the copy's own entry, which comes after, has the last word.
void DocumentBuilder::resolve_refs() {
    std::size_t next_copy = 0;
    auto copies_up_to = [&](std::size_t refs_done) {
        for (; next_copy < early_copies_.size() && early_copies_[next_copy].refs_before <= refs_done; ++next_copy)
            take_template_refs(early_copies_[next_copy]);
    };
    for (std::size_t k = 0; k < refs_.size(); ++k) {
        copies_up_to(k);
        const RefRequest& r = refs_[k];
        Object* target = ref_target(r);
        if (!target) continue;
        if (!r.call) {
            Handled* h = r.type->target_on(*target);
            if (!h) {
                error(r.where,
                      "object '" + r.text + "' has no " + (r.type->ref_to_object ? "object" : "component of that type"));
                continue;
            }
            r.slot->set_handled(h);
            continue;
        }
        // A call: the named behaviour's method, or the first component that has one of that name.
        Component* on = nullptr;
        const MethodInfo* m = nullptr;
        bool type_found = r.behaviour.empty();
        for (const auto& c : WorldImpl::components(*target)) {
            if (!r.behaviour.empty() && c->type().name != r.behaviour) continue;
            type_found = true;
            if ((m = c->type().method(r.method))) {
                on = c.get();
                break;
            }
        }
        if (!type_found) error(r.where, "object '" + r.text + "' has no " + r.behaviour);
        else if (!m)
            error(r.where, "no method '" + r.method + "' on " + (r.behaviour.empty() ? "object" : r.behaviour + " of") +
                               " '" + r.text + "'");
        else *r.call = Call{Ref<Component>(on), m};
    }
    copies_up_to(refs_.size());
    refs_.clear();
    early_copies_.clear();
    set_on_copy_.clear();
}

void DocumentBuilder::bind_components() {
    BindContext ctx;
    ctx.error = [this](const Component& c, const std::string& field, const std::string& what) {
        error(where(c.object().path()) + ": " + c.type().name + "." + field, what);
    };
    for (Object* o : built_)
        for (std::size_t i = 0; i < WorldImpl::components(*o).size(); ++i) {
            Component& c = *WorldImpl::components(*o)[i];
            if (c.type().bind) c.type().bind(c, ctx);
        }
    built_.clear();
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
    if (name.empty()) return -1;  // a refused name holds a layer's place, and no object goes there
    for (std::size_t i = 0; i < layer_names.size(); ++i)
        if (layer_names[i] == name) return static_cast<int>(i);
    return -1;
}

bool WorldImpl::ensure_build_order() {
    if (build_order_loaded) return true;
    build_order_loaded = true;
    read_data_file(*this, "build_order.json", [&] { build_order = read_build_order(); });
    read_data_file(*this, "layers.json", [&] { load_layers(); });
    return true;
}

std::vector<std::string> WorldImpl::read_build_order() {
    std::vector<std::string> order;
    json j;
    std::string err;
    const std::string bo = data_dir + "/build_order.json";
    if (!read_json(bo, j, err)) {
        log.error(err);
    } else if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        log.error(bo + ": expected {\"scenes\": [names]}");
    } else {
        const json& scenes = j["scenes"];
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            const json& s = scenes[i];
            const std::string item = bo + ": scenes: item " + std::to_string(i) + ": ";
            if (!s.is_string() || !valid_name(s.get<std::string>())) {
                log.error(item + "not a scene name: " + json_excerpt(s));
                continue;
            }
            const std::string name = s.get<std::string>();
            // Kept in its place, so that the scenes after it keep theirs.
            if (!has_scene(name)) log.error(item + "no scene '" + name + "'" + did_you_mean(name, scene_names()));
            order.push_back(name);
        }
    }
    return order;
}

void WorldImpl::load_layers() {
    layer_names = {"Default"};
    json j;
    std::string err;
    const std::string lp = data_dir + "/layers.json";
    std::error_code ec;
    if (!std::filesystem::exists(lp, ec)) {  // a data folder may do without
        log.info("no " + lp + ": every object is on the one layer \"Default\"");
        return;
    }
    if (!read_json(lp, j, err)) {
        log.error(err + "; every object is on the one layer \"Default\"");
        return;
    }
    if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array() || j["layers"].empty() ||
        j["layers"].size() > 32) {
        log.error(lp + ": expected {\"layers\": [1 to 32 names]}; every object is on the one layer \"Default\"");
        return;
    }
    layer_names.clear();
    for (const json& s : j["layers"]) {
        // A layer keeps its place (its physics bit) even when its name is refused.
        const std::string item = lp + ": layers: item " + std::to_string(layer_names.size()) + ": ";
        std::string name = s.is_string() ? s.get<std::string>() : "";
        if (!s.is_string() || name.empty()) log.error(item + "not a name: " + json_excerpt(s));
        else if (layer_index(name) >= 0) log.error(item + json_excerpt(s) + " is named twice; objects go on the first");
        layer_names.push_back(std::move(name));
    }
    for (auto& [key, v] : j.items())
        if (key != "layers" && key != "ignore") log.error(lp + ": unknown key '" + key + "'");
    // Pairs of layers whose colliders never touch, for the physics.
    auto ig = j.find("ignore");
    if (ig == j.end()) return;
    if (!ig->is_array()) {
        log.error(lp + ": ignore: expected a list of [layer, layer] pairs");
        return;
    }
    for (std::size_t i = 0; i < ig->size(); ++i) {
        const json& p = (*ig)[i];
        int a = -1, b = -1;
        if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string()) {
            a = layer_index(p[0].get<std::string>());
            b = layer_index(p[1].get<std::string>());
        }
        if (a < 0 || b < 0)
            log.error(lp + ": ignore: item " + std::to_string(i) + ": not a pair of known layers: " + json_excerpt(p));
        else layer_ignore.emplace_back(a, b);
    }
}

Object* WorldImpl::load_store_template(std::string_view name) {
    // Who names it, for a reload of its file: the template being built, else the scene.
    if (!templates_loading.empty()) template_uses[templates_loading.back()].insert(std::string(name));
    else if (building_scene) scene_templates.insert(std::string(name));
    if (auto it = store.find(name); it != store.end()) {
        if (load_budget.depth > 0 && !charge_stored(name)) return nullptr;
        return it->second;
    }
    if (!valid_name(name)) {
        log.error("not a template name: '" + std::string(name) + "'");
        return nullptr;
    }
    const std::string file = data_dir + "/templates/" + std::string(name) + ".json";
    // A template that copies itself, or two that copy each other, would load forever.
    if (std::find(templates_loading.begin(), templates_loading.end(), name) != templates_loading.end()) {
        log.error(file + ": the template copies itself (through " + join_names(templates_loading) + ")");
        return nullptr;
    }
    ensure_build_order();
    if (load_budget.depth > 0 && load_budget.spent) return nullptr;
    reach(ReachKind::file, "templates/" + std::string(name) + ".json");
    json j;
    std::string err;
    if (!read_json(file, j, err)) {
        log.error(err);
        return nullptr;
    }
    if (j.is_object() && !j.contains("name")) j["name"] = std::string(name);
    BudgetScope budget(*this);
    load_budget.templates.emplace(name);  // counted as it is built
    templates_loading.emplace_back(name);
    DocumentBuilder b(*this, file, true);
    Object* root = b.build(j, "", "", nullptr, true, nullptr);
    templates_loading.pop_back();
    // A template cut short by the budget is not kept: a later load would copy it as whole.
    if (!root || load_budget.spent) return nullptr;
    store.emplace(std::string(name), root);
    b.finish();
    return root;
}

bool WorldImpl::charge_stored(std::string_view name) {
    LoadBudget& b = load_budget;
    if (b.spent) return false;
    std::size_t made = 0, parts = 0;
    std::vector<std::string> todo{std::string(name)};
    while (!todo.empty()) {
        const std::string t = std::move(todo.back());
        todo.pop_back();
        auto it = store.find(t);
        if (it == store.end() || !b.templates.insert(t).second) continue;
        count_tree(*it->second, made, parts);
        if (auto uses = template_uses.find(t); uses != template_uses.end())
            todo.insert(todo.end(), uses->second.begin(), uses->second.end());
    }
    if (b.objects + made <= kMaxLoadObjects && b.components + parts <= kMaxLoadComponents) {
        b.objects += made;
        b.components += parts;
        return true;
    }
    log.error(data_dir + "/templates/" + std::string(name) + ".json: the template with those it copies (" +
              std::to_string(made) + " objects, " + std::to_string(parts) + " components)" +
              past_the_budget(*this, std::string(name)));
    b.spent = true;
    return false;
}

bool WorldImpl::load_scene(const std::string& name) { return read_scene(name, true); }

bool WorldImpl::check_scene(const std::string& name) { return read_scene(name, false); }

bool WorldImpl::read_scene(const std::string& name, bool live) {
    Making made(*this);
    ensure_build_order();
    if (!live) return build_scene(name, false);
    // What the load says of the data in use goes to the overlay, file by file.
    bool built = false;
    read_data_file(*this, "scenes/" + name + ".json", [&] { built = build_scene(name, true); });
    if (!built) return false;
    reach(ReachKind::scene, name);
    notify([&](WorldListener& l) { l.scene_loaded(scene_name, scene_index); });
    for (Object* r : loaded_roots)
        if (!r->freed_) activate_tree(*r);
    loaded_roots.clear();
    hand_on_progress();
    // A change of level is where the player's progress (the health carried over, a best
    // score) is kept for sure: the frame of a load may wait for the disk.
    settings->flush_and_wait();
    return true;
}

bool WorldImpl::build_scene(const std::string& name, bool live) {
    if (!valid_name(name)) {
        log.error("not a scene name: '" + name + "'");
        return false;
    }
    const std::string file = data_dir + "/scenes/" + name + ".json";
    if (!has_scene(name)) {
        log.error("no scene '" + name + "': no file " + file + did_you_mean(name, scene_names()));
        return false;
    }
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
    BudgetScope budget(*this);
    scene_templates.clear();
    building_scene = true;
    scene_name = name;
    scene_index = -1;
    for (std::size_t i = 0; i < build_order.size(); ++i)
        if (build_order[i] == name) scene_index = static_cast<int>(i);

    DocumentBuilder b(*this, file, false);
    for (auto& [key, v] : j.items())
        if (key != "objects" && key != "templates") b.error(file, "unknown key '" + key + "'");
        else if (!v.is_array()) b.error(file, key + ": expected a list");
    if (auto t = j.find("templates"); t != j.end() && t->is_array()) {
        for (std::size_t i = 0; i < t->size(); ++i) {
            Object* root = b.build((*t)[i], "templates: item " + std::to_string(i), "/templates/" + std::to_string(i),
                                   nullptr, true, nullptr);
            if (root) inline_templates[root->name()] = root;
        }
    }
    std::vector<Object*> roots;
    if (auto o = j.find("objects"); o != j.end() && o->is_array()) {
        for (std::size_t i = 0; i < o->size(); ++i)
            if (Object* r = b.build((*o)[i], "objects: item " + std::to_string(i), "/objects/" + std::to_string(i),
                                    nullptr, false, nullptr))
                roots.push_back(r);
    }
    b.finish();
    building_scene = false;
    inline_building.clear();
    if (live) loaded_roots = std::move(roots);
    return true;
}

bool WorldImpl::has_scene(std::string_view name) const {
    std::error_code ec;
    return valid_name(name) && std::filesystem::is_regular_file(data_dir + "/scenes/" + std::string(name) + ".json", ec);
}

std::vector<std::string> WorldImpl::scene_names() const {
    std::vector<std::string> out = build_order;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(data_dir + "/scenes", ec)) {
        const std::filesystem::path& p = e.path();
        if (p.extension() == ".json" && std::find(out.begin(), out.end(), p.stem().string()) == out.end())
            out.push_back(p.stem().string());
    }
    return out;
}

void WorldImpl::apply_scene_request() {
    if (!requested_scene) return;
    std::string name = std::move(*requested_scene);
    requested_scene.reset();
    if (!load_scene(name)) progress_hand_on = {};  // for the scene that was asked for only
}

// --- World facade ---

void World::load_scene(std::string_view name) {
    WorldImpl& w = *impl_;
    w.ensure_build_order();
    if (!w.has_scene(name)) {
        w.log.error("no scene '" + printable(std::string(name)) + "'" + did_you_mean(name, w.scene_names()));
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
bool World::scene_load_pending() const { return impl_->requested_scene.has_value(); }
const std::string& World::scene_name() const { return impl_->scene_name; }
const std::vector<std::string>& World::build_order() const {
    impl_->ensure_build_order();
    return impl_->build_order;
}
void World::set_data_dir(std::string dir) { impl_->data_dir = std::move(dir); }
const std::string& World::data_dir() const { return impl_->data_dir; }

Ref<Object> World::load_template(std::string_view name) {
    WorldImpl& w = *impl_;
    WorldImpl::Making made(w);
    if (w.store.count(name) || !w.valid_name(name)) return Ref<Object>(w.load_store_template(name));
    Object* t = nullptr;
    read_data_file(w, "templates/" + std::string(name) + ".json", [&] { t = w.load_store_template(name); });
    return Ref<Object>(t);
}

}  // namespace ek

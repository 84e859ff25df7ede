#include "engine/workbench/workbench_model.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/core/world_impl.h"
#include "engine/data/fields.h"
#include "engine/data/json_read.h"
#include "engine/data/json_text.h"
#include "engine/data/name_check.h"
#include "engine/workbench/object_entry.h"

namespace ek {

namespace {
// "Name", or "Name[n]" for the n-th (from 0) of that name after the first among `list`.
template <class List>
std::string step_name(const List& list, const Object& o) {
    int before = 0;
    for (const Object* other : list) {
        if (other == &o) break;
        if (other->name() == o.name()) ++before;
    }
    return before == 0 ? o.name() : o.name() + "[" + std::to_string(before) + "]";
}

// The object a step names among `list`: "Name" the first of that name, "Name[n]" the n-th
// after it; a name that itself ends in "[n]" is found as it is when no sibling is.
template <class List>
Object* step_to(const List& list, std::string_view step) {
    std::string_view name = step;
    long nth = 0;
    if (auto open = step.rfind('['); open != std::string_view::npos && step.size() > open + 2 && step.back() == ']') {
        const std::string digits(step.substr(open + 1, step.size() - open - 2));
        char* end = nullptr;
        const long n = std::strtol(digits.c_str(), &end, 10);
        if (*end == 0 && n > 0 && digits[0] != '-' && digits[0] != '+') {
            name = step.substr(0, open);
            nth = n;
        }
    }
    for (Object* o : list)
        if (o->name() == name && nth-- == 0) return o;
    if (name != step)
        for (Object* o : list)
            if (o->name() == step) return o;
    return nullptr;
}

void add_subtree(const Object& o, const std::string& path, int depth, std::vector<WorkbenchModel::Node>& out) {
    const auto& kids = WorldImpl::children_of(o);
    out.push_back({path, o.name(), depth, o.active_self(), o.active(), !kids.empty()});
    for (const Object* k : kids) add_subtree(*k, path + "/" + step_name(kids, *k), depth + 1, out);
}

// "Type", or "Type[n]" for the n-th (from 0) of its type after the first.
std::string component_name(const Object& o, const Component& c) {
    int before = 0;
    for (const auto& other : WorldImpl::components(o)) {
        if (other.get() == &c) break;
        if (&other->type() == &c.type()) ++before;
    }
    return before == 0 ? c.type().name : c.type().name + "[" + std::to_string(before) + "]";
}

const FieldType& ref_type_of(const FieldType& t) { return t.kind == FieldKind::list ? *t.element : t; }
}  // namespace

std::vector<Object*> WorkbenchModel::roots() const {
    std::vector<Object*> out;
    for (Object& o : world_.objects())
        if (!o.parent()) out.push_back(&o);
    return out;
}

Object* WorkbenchModel::object(std::string_view path) const {
    const std::vector<Object*> top = roots();
    auto slash = path.find('/');
    Object* o = step_to(top, path.substr(0, slash));
    while (o && slash != std::string_view::npos) {
        path = path.substr(slash + 1);
        slash = path.find('/');
        o = step_to(WorldImpl::children_of(*o), path.substr(0, slash));
    }
    return o;
}

Component* WorkbenchModel::component(const Object& o, const std::string& name) const {
    for (const auto& c : WorldImpl::components(o))
        if (component_name(o, *c) == name) return c.get();
    return nullptr;
}

std::vector<WorkbenchModel::Node> WorkbenchModel::tree() const {
    std::vector<Node> out;
    const std::vector<Object*> top = roots();
    for (const Object* o : top) add_subtree(*o, step_name(top, *o), 0, out);
    return out;
}

std::string WorkbenchModel::set_active(const std::string& path, bool on) {
    Object* o = object(path);
    if (!o) return "no object '" + path + "'";
    o->set_active(on);
    return {};
}

std::vector<WorkbenchModel::ComponentView> WorkbenchModel::components(const std::string& path) const {
    std::vector<ComponentView> out;
    if (const Object* o = object(path))
        for (const auto& c : WorldImpl::components(*o)) out.push_back({component_name(*o, *c), &c->type(), c->enabled()});
    return out;
}

std::string WorkbenchModel::set_enabled(const std::string& path, const std::string& name, bool on) {
    Object* o = object(path);
    if (!o) return "no object '" + path + "'";
    Component* c = component(*o, name);
    if (!c) return "object '" + path + "' has no component '" + name + "'";
    c->set_enabled(on);
    return {};
}

std::vector<WorkbenchModel::FieldView> WorkbenchModel::fields(const std::string& path, const std::string& name) const {
    std::vector<FieldView> out;
    const Object* o = object(path);
    Component* c = o ? component(*o, name) : nullptr;
    if (!c) return out;
    for (const FieldInfo& f : c->type().fields) out.push_back({&f, dump_value(*f.type, f.access(*c), &f)});
    return out;
}

std::string WorkbenchModel::help_line(const TypeInfo& type, const FieldInfo& f) const {
    std::unique_ptr<Component>& fresh = fresh_[&type];
    if (!fresh) fresh = type.make();
    std::string line = f.help.empty() ? "(no help yet)" : f.help;
    if (!f.unit.empty()) line += " (" + f.unit + ")";
    const nlohmann::json def = dump_value(*f.type, f.access(*fresh), &f);
    return line + "; default " + (def.is_null() ? std::string("none") : flat_text(OrderedJson(def)));
}

std::string WorkbenchModel::find(const FieldPath& at, Component*& c, const FieldInfo*& f) const {
    const Object* o = object(at.object);
    if (!o) return "no object '" + at.object + "'";
    c = component(*o, at.component);
    if (!c) return "object '" + at.object + "' has no component '" + at.component + "'";
    f = c->type().field(at.field);
    if (!f) return "object '" + at.object + "': " + at.component + " has no field '" + at.field + "'";
    return {};
}

std::string WorkbenchModel::get_field(const FieldPath& at, std::string& out) const {
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (std::string e = find(at, c, f); !e.empty()) return e;
    out = dump_value(*f->type, f->access(*c), f).dump();
    return {};
}

namespace {
// A template's object by "Template/path", among those already loaded.
Object* stored_template(const WorldImpl& w, std::string_view text) {
    const auto slash = text.find('/');
    const std::string_view name = text.substr(0, slash);
    Object* t = nullptr;
    if (auto it = w.inline_templates.find(name); it != w.inline_templates.end()) t = it->second;
    else if (auto st = w.store.find(name); st != w.store.end()) t = st->second;
    if (t && slash != std::string_view::npos) t = WorldImpl::path_from(*t, text.substr(slash + 1));
    return t;
}

// Points a ref the value named at its target: "./path" from the field's own object, a
// scene path, or "@Template/path".
template <class Find>
std::string resolve(const WorldImpl& w, const RefRequest& r, Find&& scene_object) {
    if (r.call) return "a call is bound by the data, not here";
    const std::string& text = r.text;
    Object* target = !text.empty() && text[0] == '@'   ? stored_template(w, std::string_view(text).substr(1))
                     : !text.empty() && text[0] == '.' ? WorldImpl::path_from(*r.tree_root, text)
                                                       : scene_object(text);
    if (!target) return "no object '" + text + "'";
    Handled* h = r.type->target_on(*target);
    if (!h) return "object '" + text + "' has no " + (r.type->ref_to_object ? "object" : "component of that type");
    r.slot->set_handled(h);
    return {};
}
}  // namespace

std::string WorkbenchModel::set_field(const FieldPath& at, const std::string& json_text) {
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (std::string e = find(at, c, f); !e.empty()) return e;
    const std::string where = "object '" + at.object + "': " + at.component + "." + at.field;
    if (ref_type_of(*f->type).kind == FieldKind::call) return where + ": a call is bound by the data, not here";
    JsonRead read = parse_json(json_text, where);
    if (!read.ok()) return read.error;
    // The value is read into a fresh component of the type first, so that a value refused
    // halfway (a list's third item) leaves the field as it was.
    WorldImpl& w = impl_of(world_);
    const std::unique_ptr<Component> scratch = c->type().make();
    std::vector<RefRequest> refs;
    const FieldPlace place{&refs, where, &c->object(), &w.layer_names};
    if (std::string e = load_value(*f->type, f->access(*scratch), read.doc, f, place); !e.empty())
        return where + ": " + e;
    for (const RefRequest& r : refs)
        if (std::string e = resolve(w, r, [this](const std::string& p) { return object(p); }); !e.empty())
            return where + ": " + e;
    if (std::string e = field_name_fault(w, *f, f->access(*scratch)); !e.empty()) return where + ": " + e;
    copy_value(*f->type, f->access(*c), f->access(*scratch), {});
    if (c->type().changed) c->type().changed(*c);
    return {};
}

std::vector<std::string> WorkbenchModel::ref_targets(const FieldPath& at) const {
    std::vector<std::string> out;
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (!find(at, c, f).empty()) return out;
    const FieldType& t = ref_type_of(*f->type);
    if (t.kind != FieldKind::ref) return out;
    for (const Node& n : tree())
        if (t.target_on(*object(n.path))) out.push_back(n.path);
    return out;
}

std::vector<WorkbenchModel::TaskView> WorkbenchModel::tasks(const std::string& path) const {
    std::vector<TaskView> out;
    Object* o = object(path);
    if (!o) return out;
    WorldImpl& w = impl_of(world_);
    auto add = [&out](const Task& t, std::string owner) {
        out.push_back({static_cast<TaskView::Kind>(t.kind), std::move(owner), t.seq, t.wake_time, t.wake_frame});
    };
    std::vector<TaskQueue::Id> ids;
    for (const auto& c : WorldImpl::components(*o)) {
        if (!c->type().is_behaviour) continue;
        w.tasks.owned_by(static_cast<const Behaviour&>(*c), ids);
        for (TaskQueue::Id id : ids)
            if (const Task* t = w.tasks.find(id); t && !t->dead) add(*t, c->type().name);
    }
    w.tasks.each([&](const Task& t) {
        if (!t.dead && t.kind == Task::Kind::destroy && t.target.get() == o) add(t, "");
    });
    std::sort(out.begin(), out.end(), [](const TaskView& a, const TaskView& b) { return a.order < b.order; });
    return out;
}

std::string WorkbenchModel::start_at_wave(int wave) {
    WorldImpl& w = impl_of(world_);
    if (wave < 1) return "waves count from 1";
    bool counts = false;
    for (Object& o : w.scene_objects())
        for (const auto& c : WorldImpl::components(o)) counts = counts || static_cast<bool>(c->type().resume);
    if (!counts) return "nothing in the scene '" + w.scene_name + "' counts waves";
    w.progress_hand_on = {};
    w.progress_hand_on.to_all = Progress{{"wave", wave}};
    world_.load_scene(w.scene_name);
    return {};
}

nlohmann::json WorkbenchModel::copy_json(const std::string& path) const {
    const Object* o = object(path);
    if (!o) return nullptr;
    return object_entry(impl_of(world_), *o);
}

}  // namespace ek

/*
 * Reads and edits the live objects of a world by text path, and writes the edits back to the data
 * files. An edit enters through set_field: find() locates the object, component and field,
 * assign() changes the world, then keep() records an undo step and mark() a change waiting to be
 * saved. Undo, redo and applying an edit to a template go through the same assign() and mark(), so
 * the world and the list of unsaved changes move together. save() replays the earlier saved
 * changes and the waiting ones over each file's first text. Methods that can fail return a
 * message, and an empty string means success.
 */
#include "engine/workbench/workbench_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/world_impl.h"
#include "engine/data/fields.h"
#include "engine/data/json_read.h"
#include "engine/data/json_text.h"
#include "engine/data/name_check.h"
#include "engine/workbench/data_saver.h"
#include "engine/workbench/object_entry.h"
#include "engine/workbench/object_paths.h"
#include "platform/physics.h"

namespace ek {

namespace {
using json = nlohmann::json;

// "Name", or "Name[n]" for the n-th (from 0) of that name after the first among `list`.
template <class List>
std::string step_name(const List& list, const Object& o) {
    // Only same-named siblings ahead of the object count: the third "Coin" has two before it and
    // becomes "Coin[2]". The path therefore depends on sibling order, and a path kept in an undo
    // step or a waiting change means whatever stands at that place when it is looked up again.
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
    // The size test needs at least one character between the brackets, so "Coin[]" stays a plain
    // name. "[0]" is not taken as an index either, since step_name gives the first of a name no
    // suffix.
    if (auto open = step.rfind('['); open != std::string_view::npos && step.size() > open + 2 && step.back() == ']') {
        const std::string digits(step.substr(open + 1, step.size() - open - 2));
        char* end = nullptr;
        const long n = std::strtol(digits.c_str(), &end, 10);
        if (*end == 0 && n > 0 && digits[0] != '-' && digits[0] != '+') {
            name = step.substr(0, open);
            nth = n;
        }
    }
    // The countdown runs only on a name match, because && skips it otherwise. For "Coin[1]", nth
    // is 1 at the first Coin, drops to 0, and the second Coin is returned.
    for (Object* o : list)
        if (o->name() == name && nth-- == 0) return o;
    // Reached with a split name when no sibling has that index, so an object really called
    // "Coin[1]" can still be found by its whole name.
    if (name != step)
        for (Object* o : list)
            if (o->name() == step) return o;
    return nullptr;
}

// Appends the object before its children, depth first, so a node's subtree directly follows it and
// depth alone is enough to draw the tree. The path passed in must already be the full path of `o`.
void add_subtree(const Object& o, const std::string& path, int depth, std::vector<WorkbenchModel::Node>& out) {
    const auto& kids = WorldImpl::children_of(o);
    out.push_back({path, o.name(), depth, o.active_self(), o.active(), !kids.empty()});
    for (const Object* k : kids) add_subtree(*k, path + "/" + step_name(kids, *k), depth + 1, out);
}

// Looks through one level of list, so that callers can treat a list of refs, or of calls, like a
// single one.
const FieldType& ref_type_of(const FieldType& t) { return t.kind == FieldKind::list ? *t.element : t; }

// A template's root by the name copies use, among those loaded: the scene's own first.
Object* template_root(const WorldImpl& w, std::string_view name) {
    if (auto it = w.inline_templates.find(name); it != w.inline_templates.end()) return it->second;
    if (auto st = w.store.find(name); st != w.store.end()) return st->second;
    return nullptr;
}

// Points a ref the value named at its target: "./path" from the field's own object, a
// scene path, or "@Template/path".
template <class Find>
std::string resolve(const RefRequest& r, Find&& named) {
    // An empty result means the slot now points at its target; on any message the slot is left
    // untouched.
    if (r.call) return "a call is bound by the data, not here";
    const std::string& text = r.text;
    Object* target = !text.empty() && text[0] == '.' ? WorldImpl::path_from(*r.tree_root, text) : named(text);
    if (!target) return "no object '" + text + "'";
    // The field's type decides what the ref holds: the object itself, or a component of the wanted
    // type on it. Null means the object exists but has nothing that fits.
    Handled* h = r.type->target_on(*target);
    if (!h) return "object '" + text + "' has no " + (r.type->ref_to_object ? "object" : "component of that type");
    r.slot->set_handled(h);
    return {};
}

// A turn in degrees as short as it can be written and still give the same turn: 35, not
// 35.0000038.
float degrees_of(float radians) {
    const float d = rad_to_deg(radians);
    // Tries 0 to 6 decimals and takes the first that converts back to exactly the same float. For
    // a turn of 12.5, scale 1 gives 13, which is another angle, and scale 10 gives 125 / 10 =
    // 12.5, which matches.
    for (float scale = 1; scale <= 1e6f; scale *= 10)
        if (const float short_d = std::round(d * scale) / scale; deg_to_rad(short_d) == radians) return short_d;
    // No short form gives the same float back, so the full value is kept rather than a rounded one
    // that would turn the object slightly.
    return d;
}

// Whether `o` stands in `root`'s tree.
bool inside(const Object& o, const Object& root) {
    // Starts at the object itself, so a root counts as inside its own tree.
    for (const Object* a = &o; a; a = WorldImpl::parent_of(*a))
        if (a == &root) return true;
    return false;
}
}  // namespace

WorkbenchModel::WorkbenchModel(World& world) : world_(world) {}
WorkbenchModel::~WorkbenchModel() = default;

// The order here is what numbers same-named roots. object(), path_of() and tree() all take their
// list from this method, and must, or a path written by one would lead another to a different
// object.
std::vector<Object*> WorkbenchModel::roots() const {
    std::vector<Object*> out;
    for (Object& o : world_.objects())
        if (!o.parent()) out.push_back(&o);
    return out;
}

Object* WorkbenchModel::object(std::string_view path) const {
    auto slash = path.find('/');
    Object* o = nullptr;
    if (!path.empty() && path[0] == '@') {
        // The name runs from after the "@" to the first slash: in "@Enemy/Gun" the slash is at 6,
        // so substr(1, 5) gives "Enemy".
        o = template_root(impl_of(world_), path.substr(1, slash == std::string_view::npos ? slash : slash - 1));
    } else {
        const std::vector<Object*> top = roots();
        o = step_to(top, path.substr(0, slash));
    }
    // Drops the step just taken and looks up the next among the children. A step that finds
    // nothing makes `o` null, which ends the walk and is the result.
    while (o && slash != std::string_view::npos) {
        path = path.substr(slash + 1);
        slash = path.find('/');
        o = step_to(WorldImpl::children_of(*o), path.substr(0, slash));
    }
    return o;
}

// The inverse of object(): the text it gives leads back to the same object as long as names and
// sibling order stay as they are.
std::string WorkbenchModel::path_of(const Object& o) const {
    const WorldImpl& w = impl_of(world_);
    std::vector<std::string> steps;  // from the object up
    const Object* a = &o;
    // When the loop ends `a` is the topmost ancestor, or the object itself if it has no parent,
    // and `steps` holds the names below it, deepest first.
    for (const Object* up = WorldImpl::parent_of(*a); up; a = up, up = WorldImpl::parent_of(*a))
        steps.push_back(step_name(WorldImpl::children_of(*up), *a));
    std::string path;
    // A template is looked up by the name it is registered under, which may differ from its root
    // object's own name. The own name stands only if neither list holds this root.
    if (a->is_template()) {
        path = "@" + a->name();
        for (const auto* list : {&w.inline_templates, &w.store})
            for (const auto& [name, root] : *list)
                if (root == a) path = "@" + name;
    } else {
        path = step_name(roots(), *a);
    }
    // The steps were gathered from the object upwards, so they are joined in reverse.
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) path.append("/").append(*s);
    return path;
}

std::vector<WorkbenchModel::Node> WorkbenchModel::tree() const {
    std::vector<Node> out;
    const std::vector<Object*> top = roots();
    for (const Object* o : top) add_subtree(*o, step_name(top, *o), 0, out);
    return out;
}

std::vector<WorkbenchModel::Node> WorkbenchModel::templates() const {
    std::vector<Node> out;
    const WorldImpl& w = impl_of(world_);
    // A stored template whose name the scene also uses is left out: "@name" finds the scene's own
    // first, so the path listed for the stored one would open the other.
    for (const auto* list : {&w.inline_templates, &w.store})
        for (const auto& [name, root] : *list)
            if (list == &w.inline_templates || !w.inline_templates.count(name)) add_subtree(*root, "@" + name, 0, out);
    return out;
}

std::string WorkbenchModel::set_active(const std::string& path, bool on) {
    // An empty component name means a key of the object itself. Going through set_field gives the
    // switch an undo step and a waiting change like any other edit.
    return set_field({path, "", "active"}, on ? "true" : "false");
}

std::vector<WorkbenchModel::ComponentView> WorkbenchModel::components(const std::string& path) const {
    std::vector<ComponentView> out;
    if (const Object* o = object(path))
        for (const auto& c : WorldImpl::components(*o)) out.push_back({component_name(*o, *c), &c->type(), c->enabled()});
    return out;
}

std::string WorkbenchModel::set_enabled(const std::string& path, const std::string& name, bool on) {
    // find() knows "enabled" as a component's switch, not as a field of its type, so this works
    // for a component of any type.
    return set_field({path, name, "enabled"}, on ? "true" : "false");
}

namespace {
// A field's value as the workbench sets it: refs as paths of the objects they name.
json value_of(const WorkbenchModel& m, const FieldType& t, void* v, const FieldInfo* info,
              const std::vector<std::string>& layers) {
    // Refs, calls and layer masks are turned into names that assign() or a reader can make sense
    // of; the other kinds use the data files' own form.
    switch (t.kind) {
    case FieldKind::ref: {
        // The handle may be an object or a component. Either is shown as an object's path, since
        // the field's type already tells which component is meant; an empty ref gives null.
        const Handled* h = static_cast<const RefBase*>(v)->handled();
        const auto* c = dynamic_cast<const Component*>(h);
        const Object* o = c ? &c->object() : dynamic_cast<const Object*>(h);
        return o ? json(m.path_of(*o)) : json();
    }
    case FieldKind::list: {
        json items = json::array();
        for (std::size_t i = 0, n = t.size(v); i < n; ++i) items.push_back(value_of(m, *t.element, t.at(v, i), nullptr, layers));
        return items;
    }
    case FieldKind::layer_mask: {
        json names = json::array();
        // Bit i stands for layer i. The mask has 32 bits, so the loop stops there, and a set bit
        // without a named layer does not appear in the list.
        const std::uint32_t bits = static_cast<const LayerMask*>(v)->bits;
        for (std::size_t i = 0; i < layers.size() && i < 32; ++i)
            if (bits & (1u << i)) names.push_back(layers[i]);
        return names;
    }
    case FieldKind::call: {
        const auto& call = *static_cast<const Call*>(v);
        const auto* target = dynamic_cast<const Component*>(call.target.handled());
        if (!call.method || !target) return nullptr;
        return json{{"target", m.path_of(target->object())}, {"method", call.method->name}};
    }
    default: return dump_value(t, v, info);
    }
}
}  // namespace

std::vector<WorkbenchModel::FieldView> WorkbenchModel::fields(const std::string& path, const std::string& name) const {
    std::vector<FieldView> out;
    const Object* o = object(path);
    Component* c = o ? component_named(*o, name) : nullptr;
    if (!c) return out;
    const auto& layers = impl_of(world_).layer_names;
    for (const FieldInfo& f : c->type().fields) {
        // Counts the object's components that have a field of this name, this one included. With
        // more than one the label is written "Component.field" so that the two can be told apart.
        int named = 0;
        for (const auto& other : WorldImpl::components(*o)) named += other->type().field(f.name) != nullptr;
        out.push_back({&f, value_of(*this, *f.type, f.access(*c), &f, layers), named > 1 ? name + "." + f.name : f.name});
    }
    return out;
}

std::string WorkbenchModel::help_line(const TypeInfo& type, const FieldInfo& f) const {
    // One untouched component per type is made on first use and kept, just to read the defaults
    // from; it belongs to no object in the world.
    std::unique_ptr<Component>& fresh = fresh_[&type];
    if (!fresh) fresh = type.make();
    std::string line = f.help.empty() ? "(no help yet)" : f.help;
    if (!f.unit.empty()) line += " (" + f.unit + ")";
    const json def = dump_value(*f.type, f.access(*fresh), &f);
    return line + "; default " + (def.is_null() ? std::string("none") : flat_text(OrderedJson(def)));
}

// On success the pointers tell what was found: `f` set for a component's field, only `c` set for
// its "enabled" switch, and both null for a key of the object itself. value() and assign() branch
// on exactly this.
std::string WorkbenchModel::find(const FieldPath& at, Object*& o, Component*& c, const FieldInfo*& f) const {
    o = object(at.object);
    c = nullptr;
    f = nullptr;
    if (!o) return "no object '" + at.object + "'";
    if (at.component.empty()) {
        if (!is_object_key(at.field)) return "object '" + at.object + "' has no key '" + at.field + "'";
        return {};
    }
    c = component_named(*o, at.component);
    if (!c) return "object '" + at.object + "' has no component '" + at.component + "'";
    // Tested before the type's fields, so the switch wins over a field that has the same name.
    if (at.field == "enabled") return {};
    f = c->type().field(at.field);
    if (!f) return "object '" + at.object + "': " + at.component + " has no field '" + at.field + "'";
    return {};
}

std::string WorkbenchModel::get_field(const FieldPath& at, std::string& out) const {
    Object* o = nullptr;
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (std::string e = find(at, o, c, f); !e.empty()) return e;
    // A field is given in the form dump_value writes, not with refs as scene paths as value()
    // does. On an error `out` is left as it was.
    out = f ? dump_value(*f->type, f->access(*c), f).dump() : value(at).dump();
    return {};
}

// Gives the form that undo steps and waiting changes store, and null when the place cannot be
// found.
json WorkbenchModel::value(const FieldPath& at) const {
    Object* o = nullptr;
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (!find(at, o, c, f).empty()) return nullptr;
    const auto& layers = impl_of(world_).layer_names;
    if (f) return value_of(*this, *f->type, f->access(*c), f, layers);
    if (c) return c->enabled();
    const Vec3 p = o->local_position();
    if (at.field == "position") return json::array({p.x, p.y, p.z});
    if (at.field == "rotation") return degrees_of(o->local_rotation());
    if (at.field == "scale") return json::array({o->local_scale().x, o->local_scale().y});
    if (at.field == "active") return o->active_self();
    if (at.field == "tag") return o->tag();
    // The remaining key is the layer. An index without a name is given as a number; a negative one
    // becomes huge in the cast and so also fails the range test.
    const auto layer = static_cast<std::size_t>(o->layer());
    return layer < layers.size() ? json(layers[layer]) : json(o->layer());
}

// Changes the world and nothing else: no undo step, no waiting change. Callers add those with
// keep() or mark(), which lets undo and redo use it without recording themselves as new edits.
std::string WorkbenchModel::assign(const FieldPath& at, const json& v) {
    Object* o = nullptr;
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (std::string e = find(at, o, c, f); !e.empty()) return e;
    WorldImpl& w = impl_of(world_);
    const std::string where = "object '" + at.object + "': " + (c ? at.component + "." : std::string()) + at.field;
    if (!f) {  // the object's own keys, and a component's switch
        std::string e;
        if (at.field == "active" || at.field == "enabled") {
            if (!v.is_boolean()) return where + ": expected true or false, got " + json_excerpt(v);
            if (c) c->set_enabled(v.get<bool>());
            else o->set_active(v.get<bool>());
        } else if (at.field == "tag") {
            if (!v.is_string() || v.get<std::string>().empty()) return where + ": expected a tag, got " + json_excerpt(v);
            o->set_tag(v.get<std::string>());
        } else if (at.field == "layer") {
            const int layer = v.is_string() ? w.layer_index(v.get<std::string>()) : -1;
            if (layer < 0) return where + ": no layer " + json_excerpt(v) + " in layers.json";
            o->set_layer(layer);
        } else if (at.field == "rotation") {
            // Read into a local first, so a refused value leaves the object as it was. The data
            // holds degrees and the object radians: 90 is set as about 1.5708.
            float degrees = 0;
            if (!(e = load_value(*detail::FieldTypeOf<float>::get(), &degrees, v)).empty()) return where + ": " + e;
            o->set_local_rotation(deg_to_rad(degrees));
        } else if (at.field == "scale") {
            Vec2 s;
            if (!(e = load_value(*detail::FieldTypeOf<Vec2>::get(), &s, v)).empty()) return where + ": " + e;
            o->set_local_scale(s);
        } else {
            Vec3 p;
            if (!(e = load_value(*detail::FieldTypeOf<Vec3>::get(), &p, v)).empty()) return where + ": " + e;
            o->set_local_position(p);
        }
        return {};
    }
    if (ref_type_of(*f->type).kind == FieldKind::call) return where + ": a call is bound by the data, not here";
    // The value is read into a fresh component of the type first, so that a value refused
    // halfway (a list's third item) leaves the field as it was.
    const std::unique_ptr<Component> scratch = c->type().make();
    // Loading only collects the refs as requests; they are resolved below once the whole value has
    // been read, each into its slot.
    std::vector<RefRequest> refs;
    const FieldPlace place{&refs, where, o, &w.layer_names};
    if (std::string e = load_value(*f->type, f->access(*scratch), v, f, place); !e.empty()) return where + ": " + e;
    // One ref that finds no target refuses the whole value, a list included, before the live
    // component is touched.
    for (const RefRequest& r : refs)
        if (std::string e = resolve(r, [this](const std::string& p) { return object(p); }); !e.empty())
            return where + ": " + e;
    if (std::string e = field_name_fault(w, *f, f->access(*scratch)); !e.empty()) return where + ": " + e;
    // The first line that touches the live component. The checks that can refuse the value must
    // stay above it.
    copy_value(*f->type, f->access(*c), f->access(*scratch), {});
    // The type's optional hook is called after the copy, so it sees the new value.
    if (c->type().changed) c->type().changed(*c);
    return {};
}

std::string WorkbenchModel::set_field(const FieldPath& at, const std::string& json_text, bool continues) {
    Object* o = nullptr;
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (std::string e = find(at, o, c, f); !e.empty()) return e;
    const std::string where = "object '" + at.object + "': " + (c ? at.component + "." : std::string()) + at.field;
    JsonRead read = parse_json(json_text, where);
    if (!read.ok()) return read.error;
    // Must be read before assign(), as this is what undo will put back.
    const json before = value(at);
    if (std::string e = assign(at, read.doc); !e.empty()) return e;
    // The new value is read back from the world instead of taken from the text, so what is stored
    // is in value()'s form: a ref typed as "./Gun" is kept as the full path of its object.
    keep(at, before, value(at), continues);
    return {};
}

void WorkbenchModel::keep(const FieldPath& at, const json& before, const json& after, bool continues) {
    last_ = at;
    // A new edit starts from the present state, so the steps undone before it can no longer be
    // replayed.
    redo_.clear();
    // A continued edit of the same place joins the last step and keeps its first `before`. A drag
    // through 1, 2 and 3 leaves one step from 1 to 3, so a single undo returns to 1.
    if (continues && !undo_.empty() && undo_.back().size() == 1 && undo_.back()[0].at == at) undo_.back()[0].after = after;
    else undo_.push_back({{at, before, after}});
    mark(at, after);
}

void WorkbenchModel::mark(const FieldPath& at, const json& v) {
    // Each place has one waiting change. A later edit replaces its value but keeps the choice
    // already made between copy and template.
    for (Pending& p : pending_)
        if (p.at == at) {
            p.value = v;
            return;
        }
    // An object that is not a copy of a template has one place to go, its own entry, so nothing
    // needs to be asked.
    Pending p{at, v, Target::own, true, false, {}};
    const Object* o = object(at.object);
    if (o && !o->is_template() && WorldImpl::copied_from(*o)) {
        // A copy: its own entry where the file holds one (or can, for a child of a placed
        // copy), else only its template; the view asks which.
        p.to_own = DataSaver::held(impl_of(world_), *o);
        // Where a copy made while the game runs stands is what made it decided, not data.
        if (!p.to_own && !WorldImpl::parent_of(*o) && (at.field == "position" || at.field == "rotation") &&
            at.component.empty())
            return;
        p.to_template = true;
        // With both places possible the change starts as `ask`, and save() refuses to run until
        // choose() has settled it.
        p.target = p.to_own ? Target::ask : Target::template_;
    }
    pending_.push_back(std::move(p));
}

std::string WorkbenchModel::undo() {
    if (undo_.empty()) return "nothing to undo";
    return step_back(undo_, redo_, true);
}

std::string WorkbenchModel::redo() {
    if (redo_.empty()) return "nothing to redo";
    return step_back(redo_, undo_, false);
}

// An undo plays the step's edits backwards and puts back each `before`; a redo plays them forwards
// with each `after`. An edit that fails is skipped and its message returned, while the others
// still apply and the whole step moves to the other stack.
std::string WorkbenchModel::step_back(std::vector<std::vector<Edit>>& from, std::vector<std::vector<Edit>>& to, bool back) {
    std::vector<Edit> step = std::move(from.back());
    from.pop_back();
    std::string failed;
    for (std::size_t i = 0; i < step.size(); ++i) {
        const Edit& e = step[back ? step.size() - 1 - i : i];
        const json& v = back ? e.before : e.after;
        if (std::string why = assign(e.at, v); !why.empty()) failed = why;
        else mark(e.at, v);
    }
    to.push_back(std::move(step));
    // The last edit is the newest that stands: after an undo, the one before it, or none
    // (an edit taken back offers nothing more to apply to a template).
    last_ = undo_.empty() || undo_.back().empty() ? FieldPath{} : undo_.back().back().at;
    return failed;
}

// Lists the scene objects the field could name, for a single ref or a list of refs. Templates are
// not offered, since tree() starts from the scene's roots.
std::vector<std::string> WorkbenchModel::ref_targets(const FieldPath& at) const {
    std::vector<std::string> out;
    Object* o = nullptr;
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (!find(at, o, c, f).empty() || !f) return out;
    const FieldType& t = ref_type_of(*f->type);
    if (t.kind != FieldKind::ref) return out;
    for (const Node& n : tree())
        if (t.target_on(*object(n.path))) out.push_back(n.path);
    return out;
}

std::string WorkbenchModel::template_of(const std::string& path) const {
    const Object* o = object(path);
    const Object* src = o ? WorldImpl::copied_from(*o) : nullptr;
    return src ? path_of(*src) : std::string();
}

std::string WorkbenchModel::copy_of(const std::string& path) const {
    const Object* o = object(path);
    const Object* src = o ? WorldImpl::copied_from(*o) : nullptr;
    if (!src) return {};
    // The source stands in a template, so its path starts with "@", which substr(1) drops for the
    // reader.
    std::string text = "a copy of '" + path_of(*src).substr(1) + "'";
    const Object* top = &src->root();
    if (const WorldImpl::DataEntry* e = impl_of(world_).entry_of(*top)) text += " (" + e->file + ")";
    if (!DataSaver::held(impl_of(world_), *o)) text += ", made while the game ran";
    return text;
}

// `at` is taken by value because save() passes one from inside pending_, and keep() below can add
// to that list and move its elements.
std::string WorkbenchModel::apply_to_template(FieldPath at) {
    Object* o = object(at.object);
    Object* src = o ? WorldImpl::copied_from(*o) : nullptr;
    if (!src) return "'" + at.object + "' is not a copy of a template";
    json v = value(at);
    // Refs into the copy's own tree name the template's own objects there.
    Object* copy_root = o;
    Object* template_top = src;
    // Climbs both trees together while the parent is still a copy of the matching template parent.
    // For a Gun in a copied Enemy this ends at the Enemy and its template; an object the copy was
    // placed under is not climbed into.
    while (WorldImpl::parent_of(*copy_root) && WorldImpl::parent_of(*template_top) &&
           WorldImpl::copied_from(*WorldImpl::parent_of(*copy_root)) == WorldImpl::parent_of(*template_top)) {
        copy_root = WorldImpl::parent_of(*copy_root);
        template_top = WorldImpl::parent_of(*template_top);
    }
    // A template of the resource store names no object of the scene.
    const WorldImpl::DataEntry* home = impl_of(world_).entry_of(src->root());
    const bool stored = home && !home->scene;
    std::string refused;
    auto remap = [&](json& ref) {
        if (!ref.is_string()) return;
        const Object* target = object(ref.get<std::string>());
        // A target outside the copy keeps its path, as a template of the scene may name it. For a
        // stored template a scene object there refuses the whole change.
        if (!target || !inside(*target, *copy_root)) {
            if (target && stored && !target->is_template())
                refused = "the template '" + path_of(*src).substr(1) + "' (" + home->file + ") cannot name '" +
                          ref.get<std::string>() + "', an object of the scene";
            return;
        }
        // Builds the way down from the copy's root, to be followed from the template's: for
        // Enemy/Gun/Tip it is "/Gun/Tip". If nothing stands there in the template, the ref stays
        // as it was.
        std::string rel;
        for (const Object* a = target; a != copy_root; a = WorldImpl::parent_of(*a)) rel = "/" + a->name() + rel;
        if (const Object* there = WorldImpl::path_from(*template_top, rel)) ref = path_of(*there);
    };
    const Component* c = at.component.empty() ? nullptr : component_named(*o, at.component);
    const FieldInfo* f = c ? c->type().field(at.field) : nullptr;
    if (f && f->type->kind == FieldKind::ref) remap(v);
    if (f && f->type->kind == FieldKind::list && f->type->element->kind == FieldKind::ref)
        for (json& item : v) remap(item);
    // Checked before anything is assigned, so a refusal leaves the template unchanged.
    if (!refused.empty()) return refused;
    const FieldPath there{path_of(*src), at.component, at.field};
    // A template that already has the value gets no further undo step, so save() can call this
    // again for a change applied earlier.
    if (value(there) == v) return {};
    const json before = value(there);
    if (std::string e = assign(there, v); !e.empty()) return e;
    // Makes the template's change an undo step and a waiting change of its own, apart from the
    // copy's.
    keep(there, before, value(there), false);
    for (Pending& p : pending_)
        if (p.at == at) p.target = Target::template_;
    return {};
}

// An index out of range, or a target this change cannot go to, is ignored without a message.
void WorkbenchModel::choose(std::size_t i, Target t) {
    if (i >= pending_.size()) return;
    Pending& p = pending_[i];
    if ((t == Target::own && p.to_own) || (t == Target::template_ && p.to_template)) p.target = t;
}

std::unique_ptr<DataSaver> WorkbenchModel::saver() const {
    return std::make_unique<DataSaver>(impl_of(world_), [this](std::string_view p) { return object(p); });
}

std::string WorkbenchModel::save(std::vector<std::string>& files) {
    for (const Pending& p : pending_)
        if (p.target == Target::ask) return "say where each change to a copy goes: into the copy or its template";
    // A change that goes to its template is made there too, first: its own place joins
    // the list, and the copy's entry changes only where it writes the value itself.
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i].target == Target::template_)
            if (std::string e = apply_to_template(pending_[i].at); !e.empty()) return e;
    // A file changed on the disk since this wrote it, or whose objects are gone, starts
    // again from the disk: what was saved into it is there already.
    const std::string dir = impl_of(world_).data_dir;
    // Drops what is remembered of one file, so that the next read takes its text from the disk and
    // the earlier changes are not written over it a second time.
    auto forget = [this](const std::string& file) {
        first_text_.erase(file);
        written_.erase(file);
        std::erase_if(saved_, [&](const Pending& p) { return p.file == file; });
    };
    // Loops over a copy of the map, because forget() erases from written_ itself.
    for (const auto& [file, text] : std::map<std::string, std::string>(written_)) {
        std::string disk;
        if (!DataSaver::read_text(dir + "/" + file, disk) || disk != text) forget(file);
    }
    // Also a copy, as forget() erases from saved_. One missing object is enough to drop the memory
    // of its whole file.
    for (const Pending& p : std::vector<Pending>(saved_))
        if (!object(p.at.object)) forget(p.file);
    std::map<std::string, std::string> read_now;
    const std::unique_ptr<DataSaver> s = std::make_unique<DataSaver>(
        impl_of(world_), [this](std::string_view p) { return object(p); },
        [&](const std::string& file, std::string& text) {
            // Each save starts from the text the file had before the first one and replays every
            // change kept for it. If the first save set a speed and the second sets a colour, the
            // second writes both over that first text.
            if (auto f = first_text_.find(file); f != first_text_.end()) {
                text = f->second;
                return true;
            }
            if (!DataSaver::read_text(dir + "/" + file, text)) return false;
            read_now[file] = text;
            return true;
        });
    // Earlier changes come first, leaving out those whose place has a newer waiting value, so that
    // no place is written twice with different values.
    std::vector<Pending> all;
    for (const Pending& p : saved_)
        if (std::none_of(pending_.begin(), pending_.end(), [&](const Pending& q) { return q.at == p.at; })) all.push_back(p);
    all.insert(all.end(), pending_.begin(), pending_.end());
    // Messages are gathered over all the changes, so that the level maker sees every problem at
    // once. Nothing is committed if there is one, and the waiting changes stay for another try.
    std::string failed;
    for (Pending& p : all) {
        const Object* o = object(p.at.object);
        std::string e = o ? s->write(*o, p.at.component, p.at.field, p.value, p.target == Target::template_)
                          : "'" + p.at.object + "' is gone";
        if (!e.empty()) failed += (failed.empty() ? "" : "; ") + e;
        if (p.file.empty()) p.file = s->last_file();
    }
    if (!failed.empty()) return "nothing saved: " + failed;
    std::vector<std::pair<std::string, std::string>> done;
    const std::string e = s->commit(done);
    for (const auto& [file, text] : done) {
        files.push_back(file);
        // emplace keeps a first text that is already there, while written_ takes the newest one,
        // which the next save compares with the disk. Both are recorded before the error check,
        // since some files may be written even when commit() reports a failure.
        first_text_.emplace(file, read_now[file]);
        written_[file] = text;
    }
    if (!e.empty()) return e;
    // Reached only when the commit succeeded; after an error the changes still wait in pending_.
    saved_ = std::move(all);
    pending_.clear();
    return {};
}

WorkbenchModel::Copy WorkbenchModel::copy_data(const std::string& path) const {
    const Object* o = object(path);
    if (!o) return {{}, "no object '" + path + "'"};
    const std::unique_ptr<DataSaver> s = saver();
    std::string why;
    std::optional<DataSaver::Place> place = s->entry(*o, true, why);
    if (!place && WorldImpl::copied_from(*o)) {
        // A copy made while the game ran: an entry naming its template stands in for it.
        const Object* top = o;
        while (WorldImpl::parent_of(*top) && WorldImpl::copied_from(*WorldImpl::parent_of(*top))) top = WorldImpl::parent_of(*top);
        // `top` is the highest ancestor that is still a copy, so the entry stands for the whole
        // copied tree and the wanted object is then looked up within it.
        s->stand_in(*top);
        why.clear();
        place = s->entry(*o, true, why);
    }
    if (!place) return {{}, why};
    // Unsaved changes to the object and those below it are written into this saver's text, which
    // is never committed here, so the disk stays as it is. The added "/" keeps "Coin" from also
    // taking the changes of "Coins" or "Coin[1]".
    for (const Pending& p : pending_)
        if (p.at.object == path || p.at.object.rfind(path + "/", 0) == 0)
            if (const Object* changed = object(p.at.object)) s->write(*changed, p.at.component, p.at.field, p.value);
    return {s->entry_text(*place), {}};
}

// Describes the object as it stands in the running world, where copy_data() starts from its entry
// in the data.
WorkbenchModel::Copy WorkbenchModel::copy_state(const std::string& path) const {
    const Object* o = object(path);
    if (!o) return {{}, "no object '" + path + "'"};
    return {data_text(object_entry(impl_of(world_), *o)), {}};
}

std::vector<WorkbenchModel::TaskView> WorkbenchModel::tasks(const std::string& path) const {
    std::vector<TaskView> out;
    Object* o = object(path);
    if (!o) return out;
    WorldImpl& w = impl_of(world_);
    auto add = [&out](const Task& t, std::string owner) {
        // The cast needs TaskView::Kind to have the same values in the same order as Task::Kind; a
        // kind added to one must be added to the other.
        out.push_back({static_cast<TaskView::Kind>(t.kind), std::move(owner), t.seq, t.wake_time, t.wake_frame});
    };
    std::vector<TaskQueue::Id> ids;
    for (const auto& c : WorldImpl::components(*o)) {
        // The cast to Behaviour below is valid only for these types, so the test must come first.
        if (!c->type().is_behaviour) continue;
        w.tasks.owned_by(static_cast<const Behaviour&>(*c), ids);
        for (TaskQueue::Id id : ids)
            if (const Task* t = w.tasks.find(id); t && !t->dead) add(*t, c->type().name);
    }
    // A pending destruction is found by its target, not by an owning behaviour, so it is listed
    // with an empty owner.
    w.tasks.each([&](const Task& t) {
        if (!t.dead && t.kind == Task::Kind::destroy && t.target.get() == o) add(t, "");
    });
    // The tasks were gathered component by component; sorting by sequence number puts them in one
    // order across the whole object.
    std::sort(out.begin(), out.end(), [](const TaskView& a, const TaskView& b) { return a.order < b.order; });
    return out;
}

std::string WorkbenchModel::start_at_wave(int wave) {
    WorldImpl& w = impl_of(world_);
    if (wave < 1) return "waves count from 1";
    // A wave means something only if a component's type in the scene has a `resume` hook; without
    // one the scene is not reloaded.
    bool counts = false;
    for (Object& o : w.scene_objects())
        for (const auto& c : WorldImpl::components(o)) counts = counts || static_cast<bool>(c->type().resume);
    if (!counts) return "nothing in the scene '" + w.scene_name + "' counts waves";
    // Cleared first, so that nothing from an earlier hand-on remains beside the wave. It has to be
    // set before load_scene is called for the same scene below.
    w.progress_hand_on = {};
    w.progress_hand_on.to_all = Progress{{"wave", wave}};
    world_.load_scene(w.scene_name);
    return {};
}

}  // namespace ek

/*
 * Puts values changed on live objects back into the JSON files that hold them, one member at a
 * time. write() looks for the object's entry in a parsed document, compares what the file gives in
 * effect with the new value, and sets the member where they differ, making entries on the way for
 * parts that came from a template. The documents are cached in docs_ and gather the edits of many
 * calls; commit() then puts the changed ones on disk. References are translated both ways, between
 * the names of live objects and the forms a file uses.
 */
#include "engine/workbench/data_saver.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/world_impl.h"
#include "engine/data/fields.h"
#include "engine/workbench/object_paths.h"

namespace ek {

namespace {
using json = nlohmann::json;

// How a file names `target` from inside `root`'s tree ("./Call", "." for the root); none
// when the target is outside it, "" when a name on the way is not the first of its
// siblings (the path would name another).
std::optional<std::string> path_inside(const Object& root, const Object& target) {
    // Built from the target upwards: a Label under Call gives "/Label", then "/Call/Label", and
    // "./Call/Label" once the root is reached. Each name on the way has to lead back to its own
    // object through child_of().
    std::string inside;
    for (const Object* a = &target; a; a = WorldImpl::parent_of(*a)) {
        if (a == &root) return inside.empty() ? std::string(".") : "." + inside;
        const Object* up = WorldImpl::parent_of(*a);
        if (up && WorldImpl::child_of(*up, a->name()) != a) return std::string();
        inside = "/" + a->name() + inside;
    }
    return std::nullopt;
}

// Whether `o` is a child of a template's copy, copied with its parent from one template.
bool copied_child(const Object& o) {
    const Object* parent = WorldImpl::parent_of(o);
    const Object* src = WorldImpl::copied_from(o);
    return parent && src && WorldImpl::copied_from(*parent) == WorldImpl::parent_of(*src);
}

// Each object of a copy's tree for its template's, by place: what refs into the template
// mean in the copy.
void map_copy(const Object& copy, const Object& original, HandleMap& map) {
    // Components are paired by index, and only where the types agree. Children are paired by the
    // object they were copied from, so ones added or reordered since do not shift the pairing.
    map[&original] = const_cast<Object*>(&copy);
    const auto& a = WorldImpl::components(copy);
    const auto& b = WorldImpl::components(original);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (&a[i]->type() == &b[i]->type()) map[b[i].get()] = a[i].get();
    for (const Object* k : WorldImpl::children_of(copy))
        if (const Object* src = WorldImpl::copied_from(*k); src && WorldImpl::parent_of(*src) == &original)
            map_copy(*k, *src, map);
}

bool same_value(const FieldType& t, void* a, void* b) {
    if (t.kind == FieldKind::ref) return static_cast<RefBase*>(a)->handled() == static_cast<RefBase*>(b)->handled();
    if (t.kind == FieldKind::list) {
        if (t.size(a) != t.size(b)) return false;
        for (std::size_t i = 0; i < t.size(a); ++i)
            if (!same_value(*t.element, t.at(a, i), t.at(b, i))) return false;
        return true;
    }
    return dump_value(t, a, nullptr) == dump_value(t, b, nullptr);
}

// A copy's unwritten value is its template's, with refs into the template taken to the
// copy's own objects.
void copy_template_value(const Object& o, const Object& src, const Component& from, const FieldInfo& f, Component& into) {
    Object* copy = const_cast<Object*>(&o);
    const Object* original = &src;
    while (copied_child(*copy)) {
        copy = WorldImpl::parent_of(*copy);
        original = WorldImpl::parent_of(*original);
    }
    HandleMap map;
    map_copy(*copy, *original, map);
    copy_value(*f.type, f.access(into), f.access(const_cast<Component&>(from)), map);
}

// Gives the key in the units of the files: rotation in degrees, scale as two numbers, a layer by
// name or, beyond the list of names, by number. A key that matches none of the tests is read as
// the layer.
json object_key(const Object& o, const std::string& key, const std::vector<std::string>& layers) {
    const Vec3 p = o.local_position();
    if (key == "position") return json::array({p.x, p.y, p.z});
    if (key == "rotation") return rad_to_deg(o.local_rotation());
    if (key == "scale") return json::array({o.local_scale().x, o.local_scale().y});
    if (key == "active") return o.active_self();
    if (key == "tag") return o.tag();
    const auto layer = static_cast<std::size_t>(o.layer());
    return layer < layers.size() ? json(layers[layer]) : json(o.layer());
}
}  // namespace

DataSaver::DataSaver(WorldImpl& w, std::function<Object*(std::string_view)> named, Reader read)
    : w_(w), named_(std::move(named)), read_(std::move(read)) {
    if (!read_) read_ = [this](const std::string& file, std::string& text) { return read_text(w_.data_dir + "/" + file, text); };
}

// The first call for a file reads and parses it; later ones return the same document with the
// edits made so far. A failure is not remembered, so the next call tries again. On null, why holds
// the reason.
DataSaver::Doc* DataSaver::doc(const std::string& file, std::string& why) {
    if (auto it = docs_.find(file); it != docs_.end()) return &it->second;
    std::string text;
    if (!read_(file, text)) {
        why = "cannot read " + file;
        return nullptr;
    }
    JsonText t(text, file);
    if (!t.ok()) {
        why = t.error();
        return nullptr;
    }
    return &docs_.emplace(file, Doc{std::move(text), std::move(t)}).first->second;
}

bool DataSaver::read_text(const std::string& path, std::string& out) {
    // Binary, so that no line ending is translated: commit() compares this text with the
    // document's exactly.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

bool DataSaver::held(const WorldImpl& w, const Object& o) {
    for (const Object* a = &o; a; a = WorldImpl::parent_of(*a)) {
        if (w.entry_of(*a)) return true;
        if (!copied_child(*a)) return false;
    }
    return false;
}

// Finds the JSON entry of an object: first among the documents made by stand_in(), then at the
// place the world recorded, then by name under the parent's entry, which may itself be found this
// way. An empty result has two meanings. With why left empty, no entry exists yet and create was
// false; with why set, none can be had. write() relies on the difference.
std::optional<DataSaver::Place> DataSaver::entry(const Object& o, bool create, std::string& why) {
    if (auto s = stand_ins_.find(o.id()); s != stand_ins_.end()) return s->second;
    if (const WorldImpl::DataEntry* e = w_.entry_of(o)) {
        Doc* d = doc(e->file, why);
        if (!d) return std::nullopt;
        // The recorded place is a path into the file, and such a path can lead to another entry
        // once the file is edited. The name is checked to see that the object's own entry still
        // stands there.
        const std::optional<OrderedJson> name = d->text.value(e->at + "/name");
        if (d->text.is_object(e->at) && (!name || *name == o.name())) return Place{e->file, e->at};
        // The entry of a copy's child may be one an earlier save added, which a save from
        // the file as it was first read makes again; any other was changed by hand.
        if (!copied_child(o)) {
            why = e->file + " has changed since '" + o.path() + "' was made from it: save again once it has loaded";
            return std::nullopt;
        }
    } else if (!copied_child(o)) {
        why = "'" + o.path() + "' was made while the game ran: no data file holds it";
        return std::nullopt;
    }
    const Object& parent = *WorldImpl::parent_of(o);
    std::optional<Place> up = entry(parent, create, why);
    if (!up) return std::nullopt;
    if (WorldImpl::child_of(parent, o.name()) != &o) {
        why = "'" + o.path() + "' is not the first child of its name, which a data file cannot tell apart";
        return std::nullopt;
    }
    JsonText& t = doc(up->file, why)->text;
    const std::string kids = up->at + "/children";
    for (std::size_t i = 0; i < t.size(kids); ++i) {
        const std::string item = kids + "/" + std::to_string(i);
        const std::optional<OrderedJson> name = t.value(item + "/name");
        // An entry with a template key is a copy of its own and not an adjustment of this template
        // child, so it is not taken even when the name fits.
        if (name && *name == o.name() && !t.has(item + "/template")) return Place{up->file, item};
    }
    if (!create) return std::nullopt;
    if (!t.has(kids)) t.set_member(up->at, "children", OrderedJson::array());
    t.append(kids, OrderedJson{{"name", o.name()}});
    return Place{up->file, kids + "/" + std::to_string(t.size(kids) - 1)};
}

std::optional<std::string> DataSaver::component_entry(const Object& o, JsonText& t, const std::string& at,
                                                      const std::string& component, bool create, std::string& why) {
    const Component* c = component_named(o, component);
    const std::string& type = c->type().name;
    const int k = index_of_type(o, *c);
    // Entries pair with components by type and by count within the type. For the second button k
    // is 1; in a list of image, button, button, seen reaches 1 at index 2, and that item is
    // returned.
    const std::string list = at + "/components";
    int seen = -1;
    for (std::size_t i = 0; i < t.size(list); ++i) {
        const std::string item = list + "/" + std::to_string(i);
        const std::optional<OrderedJson> named = t.value(item + "/type");
        if (named && *named == type && ++seen == k) return item;
    }
    if (!create) return std::nullopt;
    // A copy's components are its template's, which an entry of their type adjusts; any
    // other object's come from entries of their own.
    const Object* src = WorldImpl::copied_from(o);
    const Component* from = src ? component_named(*src, component) : nullptr;
    if (!from || &from->type() != &c->type()) {
        why = component + " on '" + o.path() + "' was added while the game ran: no data file holds it";
        return std::nullopt;
    }
    if (!t.has(list)) t.set_member(at, "components", OrderedJson::array());
    // Entries of the type are added up to the one wanted, since counting is what finds them again:
    // from seen -1 and k 1 two are added, and the second is returned.
    for (; seen < k; ++seen) t.append(list, OrderedJson{{"type", type}});
    return list + "/" + std::to_string(t.size(list) - 1);
}

// Reads a reference as it stands in a file, the other way round from ref_text(). A plain path in a
// template's file gives null, because a template may not name objects of the scene.
Object* DataSaver::file_ref(const Object& o, const Place& p, std::string_view text) {
    if (text.empty()) return nullptr;
    if (text[0] == '.') return WorldImpl::path_from(o.root(), text);
    if (text[0] == '@') return named_(text);
    if (p.file.rfind("templates/", 0) == 0) return nullptr;
    return w_.find_path(text);
}

// An object's own key (position, rotation, scale, active, tag, layer) as a loaded object has it.
bool DataSaver::same_key_in_effect(const Object& o, const std::string& field, const std::optional<OrderedJson>& written,
                                   const json& value) const {
    const Object* src = WorldImpl::copied_from(o);
    // What the object has where its entry does not write the key: its template's, or a new object's.
    json w = written ? json(*written) : src ? object_key(*src, field, w_.layer_names) : json();
    // Reached by an object without a template whose entry lacks the key, and by a null in the
    // file; both take the defaults of a new object.
    if (w.is_null()) {
        if (field == "position") w = json::array({0, 0, 0});
        else if (field == "rotation") w = 0;
        else if (field == "scale") w = json::array({1, 1});
        else if (field == "active") w = true;
        else if (field == "tag") w = "Untagged";
        else w = w_.layer_names.empty() ? json(0) : json(w_.layer_names[0]);
    }
    if (field == "position" || field == "scale") {
        Vec3 a, b;
        return load_value(*detail::FieldTypeOf<Vec3>::get(), &a, w).empty() &&
               load_value(*detail::FieldTypeOf<Vec3>::get(), &b, value).empty() && a == b;
    }
    if (field == "rotation") {
        // A file may hold the turn as a quaternion: [0, 0, 0.7071, 0.7071] is about 90 degrees.
        // The angles are compared as float radians, so digits a float cannot hold make no
        // difference.
        if (w.is_array() && w.size() == 4 && w[2].is_number() && w[3].is_number())
            w = rad_to_deg(Quat{0, 0, w[2].get<float>(), w[3].get<float>()}.z_angle());
        return w.is_number() && value.is_number() && deg_to_rad(w.get<float>()) == deg_to_rad(value.get<float>());
    }
    if (field == "layer") {
        auto index = [this](const json& j) {
            return j.is_string() ? w_.layer_index(j.get<std::string>()) : j.is_number_integer() ? j.get<int>() : -1;
        };
        return index(w) == index(value);
    }
    return w == value;
}

// Loads the file's value and the new one into two throwaway components and compares the fields, so
// a spelling that means the same, such as a reference written another way, leaves the file alone.
// A value that does not load, or a reference that finds nothing, counts as different.
bool DataSaver::same_in_effect(const Object& o, const std::optional<Place>& p, const std::string& component,
                               const std::string& field, const std::optional<OrderedJson>& written, const json& value) {
    if (component.empty()) return same_key_in_effect(o, field, written, value);
    const Component* c = component_named(o, component);
    const Object* src = WorldImpl::copied_from(o);
    const Component* from = src ? component_named(*src, component) : nullptr;
    if (from && &from->type() != &c->type()) from = nullptr;
    if (field == "enabled") return (written ? json(*written) : json(from ? from->enabled() : true)) == value;
    const FieldInfo* f = c->type().field(field);
    if (f->type->kind == FieldKind::call) return true;  // a call is the data's own, never set here
    const std::unique_ptr<Component> a = c->type().make(), b = c->type().make();
    auto read = [&](Component& into, const json& v, auto&& resolve) {
        std::vector<RefRequest> refs;
        const FieldPlace place{&refs, {}, nullptr, &w_.layer_names};
        if (!load_value(*f->type, f->access(into), v, f, place).empty()) return false;
        // References come out of load_value() as requests, and the slots are filled here: through
        // the names of the live world for the new value, through file_ref() for the file's.
        for (const RefRequest& r : refs) {
            Object* target = resolve(r.text);
            Handled* h = target ? r.type->target_on(*target) : nullptr;
            if (!h) return false;
            r.slot->set_handled(h);
        }
        return true;
    };
    if (!read(*b, value, named_)) return false;
    // With neither a written value nor a template's, a keeps the default of a new component.
    if (written) {
        if (!read(*a, json(*written), [&](std::string_view text) { return file_ref(o, *p, text); })) return false;
    } else if (from) {
        copy_template_value(o, *src, *from, *f, *a);
    }
    return same_value(*f->type, f->access(*a), f->access(*b));
}

// Picks the form by where the target stands: "./..." inside the object's own tree, "@..." for a
// template, else a path in the scene. The last two are looked up again and refused when they find
// another object. The string why has to come in empty, as the template case judges by it.
std::optional<std::string> DataSaver::ref_text(const Object& o, const Place& p, std::string_view value, std::string& why) {
    Object* target = named_(value);
    if (!target) {
        why = "no object '" + std::string(value) + "'";
        return std::nullopt;
    }
    if (std::optional<std::string> inside = path_inside(o.root(), *target)) {
        if (inside->empty()) why = "'" + target->path() + "' is not the first of its name, which a data file cannot tell apart";
        return inside->empty() ? std::nullopt : inside;
    }
    const std::string path = target->path();
    if (target->is_template()) {
        if (named_("@" + path) != target) why = "'@" + path + "' names another object of that name";
        return why.empty() ? std::optional<std::string>("@" + path) : std::nullopt;
    }
    if (p.file.rfind("templates/", 0) == 0) {
        why = "a template names only its own objects and other templates, not '" + path + "'";
        return std::nullopt;
    }
    if (w_.find_path(path) != target) {
        why = "'" + path + "' names another object of that name";
        return std::nullopt;
    }
    return path;
}

std::optional<OrderedJson> DataSaver::file_form(const Object& o, const Place& p, const std::string& component,
                                                const std::string& field, const json& value,
                                                const std::optional<OrderedJson>& written, std::string& why) {
    // A position or a colour keeps the length it was written with, where its value allows.
    const bool was_short = written && written->is_array() && written->size() == 3 - (field == "position" ? 1 : 0);
    if (component.empty()) {
        // [4, 5, 0] goes in as [4, 5] where the key is new or was written with two numbers; a file
        // that has three keeps three.
        if (field == "position" && value.is_array() && value.size() == 3 && value[2] == 0 && (!written || was_short))
            return OrderedJson::array({value[0], value[1]});
        return OrderedJson(value);
    }
    const FieldInfo* f = component_named(o, component)->type().field(field);
    if (!f) return OrderedJson(value);  // the component's switch
    const FieldKind kind = f->type->kind;
    // An opaque colour drops its fourth number only where the file had three; a new one is written
    // with four.
    if (kind == FieldKind::color && value.is_array() && value.size() == 4 && value[3] == 1 && written &&
        written->is_array() && written->size() == 3)
        return OrderedJson::array({value[0], value[1], value[2]});
    const bool refs = kind == FieldKind::ref || (kind == FieldKind::list && f->type->element->kind == FieldKind::ref);
    if (!refs) return OrderedJson(value);
    auto one = [&](const json& v) -> std::optional<OrderedJson> {
        if (v.is_null()) return OrderedJson();
        std::optional<std::string> t = ref_text(o, p, v.get<std::string>(), why);
        return t ? std::optional<OrderedJson>(*t) : std::nullopt;
    };
    if (kind == FieldKind::ref) return one(value);
    OrderedJson list = OrderedJson::array();
    for (const json& v : value) {
        std::optional<OrderedJson> t = one(v);
        if (!t) return std::nullopt;
        list.push_back(*t);
    }
    return list;
}

// Returns an empty string on success and also when nothing needed changing, else the reason. With
// only_where_written, a value the file does not write, or whose entry cannot be had, is passed
// over in silence. The edit stays in memory until commit().
std::string DataSaver::write(const Object& o, const std::string& component, const std::string& field, const json& value,
                             bool only_where_written) {
    std::string why;
    last_file_.clear();
    // First without making anything: a value that the file gives already needs no entry.
    std::optional<Place> p = entry(o, false, why);
    if (!why.empty()) return only_where_written ? std::string() : why;
    if (p) last_file_ = p->file;
    std::string target;
    std::optional<OrderedJson> written;
    if (p) {
        JsonText& t = doc(p->file, why)->text;
        if (component.empty()) target = p->at;
        else if (std::optional<std::string> c = component_entry(o, t, p->at, component, false, why)) target = *c;
        if (!target.empty()) written = t.value(target + JsonText::step(field));
    }
    if (only_where_written && !written) return {};
    if (same_in_effect(o, p, component, field, written, value)) return {};
    if (!p && !(p = entry(o, true, why))) return why;
    last_file_ = p->file;
    JsonText& t = doc(p->file, why)->text;
    if (component.empty()) {
        target = p->at;
    } else if (target.empty()) {
        std::optional<std::string> c = component_entry(o, t, p->at, component, true, why);
        if (!c) return why;
        target = *c;
    }
    std::optional<OrderedJson> text = file_form(o, *p, component, field, value, written, why);
    if (!text) return why;
    t.set_member(target, field, *text);
    return {};
}

// Goes on to the next document after one has failed, joins the failures in the result and adds the
// files written to files. A document whose text is already on disk is neither written nor listed.
std::string DataSaver::commit(std::vector<std::pair<std::string, std::string>>& files) {
    std::string failed;
    for (auto& [file, d] : docs_) {
        // Names that start with a bracket belong to the documents of stand_in(), which have no
        // file.
        if (file.empty() || file[0] == '(') continue;
        const std::string path = w_.data_dir + "/" + file, part = path + ".saving";
        std::string disk;
        if (read_text(path, disk) && disk == d.text.text()) continue;
        std::error_code ec;
        {
            // Written beside the file and then renamed over it, so a write that fails half way
            // leaves the old file whole. close() comes before the test because the last of the
            // buffer is written there.
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out << d.text.text();
            out.close();
            if (!out) ec = std::make_error_code(std::errc::io_error);
        }
        if (!ec) std::filesystem::rename(part, path, ec);
        if (ec) {
            std::filesystem::remove(part, ec);
            failed += (failed.empty() ? "" : "; ") + ("cannot write " + file);
            continue;
        }
        d.original = d.text.text();
        files.emplace_back(file, d.original);
    }
    return failed;
}

std::string DataSaver::entry_text(const Place& p) {
    std::string why;
    Doc* d = doc(p.file, why);
    return d ? d->text.cut(p.at) : std::string();
}

// Gives a template's copy an entry in a document held in memory, so write() can work on it as on a
// loaded object and entry_text() can hand out the result. Called again for the same copy, it
// starts over: the old document is erased first because emplace() would keep it.
void DataSaver::stand_in(const Object& copy_root) {
    const std::string file = "(copy " + std::to_string(copy_root.id()) + ")";
    const Vec3 pos = copy_root.local_position();
    OrderedJson e{{"name", copy_root.name()}, {"template", copy_root.template_name()}};
    e["position"] = pos.z == 0 ? OrderedJson::array({pos.x, pos.y}) : OrderedJson::array({pos.x, pos.y, pos.z});
    const std::string text = data_text(e);
    docs_.erase(file);
    docs_.emplace(file, Doc{text, JsonText(text, file)});
    stand_ins_[copy_root.id()] = {file, ""};
}

}  // namespace ek

#pragma once
// What the workbench shows and changes, without drawing any of it: the scene's tree of
// objects and the templates, each component's described fields and each object's own
// keys read and written as JSON text by path, the routines and delayed calls waiting on
// an object, the edits with their undo and redo, the saves back into the data files, an
// object copied out as its data wrote it or as it stands, and the pause. Every change
// goes through here, so it is checked the same way whatever widget asked for it, and a
// refused one changes nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/workbench/frame_gate.h"
#include "platform/describe.h"

namespace ek {

class World;
class Object;
class Component;
class DataSaver;

// An object's path names it from its root down ("HUD/HealthBar"); where siblings share a
// name, "Soldier[1]" is the second of them (the tree's paths say so), "Soldier" the first.
// A template's objects go by "@Template/child". A field by path: the object's path, the
// component's type ("Slider", or "BoxShape[1]" for the second of its type on the object),
// the field ("enabled" is the component's own switch). With no component, the field is
// one of the object's own keys: "position" ([x, y, z]), "rotation" (degrees), "scale",
// "active", "tag", "layer" (by name).
struct FieldPath {
    std::string object;
    std::string component;
    std::string field;
    bool operator==(const FieldPath&) const = default;
};

class WorkbenchModel {
public:
    explicit WorkbenchModel(World& world);
    ~WorkbenchModel();
    WorkbenchModel(const WorkbenchModel&) = delete;
    WorkbenchModel& operator=(const WorkbenchModel&) = delete;

    struct Node {
        std::string path;
        std::string name;
        int depth = 0;  // 0 for a root
        bool active_self = false;
        bool active = false;  // with every parent
        bool has_children = false;
    };
    // Every live scene object, roots in creation order, each followed by its children.
    std::vector<Node> tree() const;
    // The templates: the scene's own, then those of the resource store loaded so far.
    std::vector<Node> templates() const;
    bool has_object(const std::string& path) const { return object(path) != nullptr; }
    // The path the workbench gives a live object or a template's.
    std::string path_of(const Object& o) const;
    // "" when done, else what was wrong.
    std::string set_active(const std::string& path, bool on);

    // The object picked in the view or the tree ("" none).
    const std::string& selected() const { return selected_; }
    void select(std::string path) { selected_ = std::move(path); }

    struct ComponentView {
        std::string name;  // as a FieldPath names it
        const TypeInfo* type = nullptr;
        bool enabled = true;
    };
    std::vector<ComponentView> components(const std::string& path) const;
    std::string set_enabled(const std::string& path, const std::string& component, bool on);

    struct FieldView {
        const FieldInfo* info = nullptr;
        nlohmann::json value;  // as set_field takes it: refs as paths, layers by name
        // The field's name, or "Type.name" where another component of the object has a
        // field of that name (a soldier's Enemy.speed and Enemy_Behavior.speed).
        std::string label;
    };
    std::vector<FieldView> fields(const std::string& path, const std::string& component) const;
    // The field's line of help: what it does, its unit and its default, the value of a
    // newly made component ("how far the sword reaches (units); default 1.2").
    std::string help_line(const TypeInfo& type, const FieldInfo& f) const;
    // The value as the state dump shows it, as JSON text into `out`; "" when done, else
    // what was wrong.
    std::string get_field(const FieldPath& at, std::string& out) const;
    // The value as set_field takes it, null when there is no such field.
    nlohmann::json value(const FieldPath& at) const;
    // A value as scene data writes it ("3.5", "[1, 0, 0]", "\"Run\"", a ref as an object
    // path: "\"HUD/HealthBar\"", "\"./Call\"" from the field's own object, "\"@Sparks\""
    // or null). A bad path or value is an error naming the object, the component and the
    // field, and the field keeps its value. Each change is an edit that undo takes back;
    // one that `continues` the last edit of the same field (a drag, a slider held) joins it.
    std::string set_field(const FieldPath& at, const std::string& json_text, bool continues = false);
    // The objects a ref field may name: those that carry what it refers to.
    std::vector<std::string> ref_targets(const FieldPath& at) const;

    // Undo and redo take the last edit back, or make it again: "" when done, else why not.
    std::string undo();
    std::string redo();
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }

    // What a template's copy is: "a copy of 'Soldier' (scenes/Wave.json), made while the
    // game ran"; "" for an object that is no copy.
    std::string copy_of(const std::string& path) const;
    // The template object a copy was made from ("" for none).
    std::string template_of(const std::string& path) const;
    // Sets the copy's value on its template as well (later copies carry it, and a save
    // writes it into the template's file): "" when done, else why not.
    std::string apply_to_template(FieldPath at);
    // The last edit made, undone or made again, for the view to say what it changed.
    const FieldPath& last_edit() const { return last_; }

    // Where a change goes when it is saved: the object's own entry in the file it came
    // from, or its template's.
    enum class Target { ask, own, template_ };
    struct Pending {
        FieldPath at;
        nlohmann::json value;  // as set_field takes it: what the edit set
        Target target = Target::own;
        bool to_own = false, to_template = false;  // what it may choose between
        std::string file;  // where a save wrote it
    };
    // Every field changed since the last save, in the order first changed.
    const std::vector<Pending>& pending() const { return pending_; }
    void choose(std::size_t i, Target t);
    // Writes every change into its file, each value as the data writes it and every other
    // byte as it was; a change to a copy goes where it was chosen to go (ask first). A
    // file is written from its text as the first save read it, with every change saved
    // since: values set back to what they were give its bytes back. A save with any fault
    // writes nothing. `files`: those written. "" when done.
    std::string save(std::vector<std::string>& files);

    struct Copy {
        std::string text;
        std::string error;
    };
    // The object as its data writes it, with the changes not yet saved: its entry in its
    // file (a copy made while the game runs as one naming its template).
    Copy copy_data(const std::string& path) const;
    // The object and its children as they stand now, as a scene file's entry: refs inside
    // the tree as "./path", outside it as scene paths, to templates as "@name".
    Copy copy_state(const std::string& path) const;

    struct TaskView {
        enum class Kind { routine, call, destroy } kind = Kind::routine;
        std::string owner;            // the behaviour's type ("" for a destruction)
        std::uint64_t order = 0;      // start order
        double wake_time = 0;         // game time of its next step
        std::uint64_t wake_frame = 0;  // and the frame it waits for at least
    };
    // The routines and delayed calls of the object's behaviours and its delayed
    // destruction, in the order they were started.
    std::vector<TaskView> tasks(const std::string& path) const;

    // Loads the scene again with its level started at `wave` (from 1): every behaviour
    // that keeps progress (the wave spawner) begins there, with the counts it would have.
    // The load comes at the end of the frame, or in the next frame a pause holds.
    std::string start_at_wave(int wave);

    FrameGate& gate() { return gate_; }
    const FrameGate& gate() const { return gate_; }
    World& world() const { return world_; }
    Object* object(std::string_view path) const;

private:
    struct Edit {
        FieldPath at;
        nlohmann::json before, after;
    };
    std::vector<Object*> roots() const;
    // The field's place, or an error naming what of the path is missing.
    std::string find(const FieldPath& at, Object*& o, Component*& c, const FieldInfo*& f) const;
    // Sets the value (as value() gives it) without keeping an edit.
    std::string assign(const FieldPath& at, const nlohmann::json& v);
    void keep(const FieldPath& at, const nlohmann::json& before, const nlohmann::json& after, bool continues);
    void mark(const FieldPath& at, const nlohmann::json& v);
    std::string step_back(std::vector<std::vector<Edit>>& from, std::vector<std::vector<Edit>>& to, bool undo);
    std::unique_ptr<DataSaver> saver() const;

    World& world_;
    FrameGate gate_;
    std::string selected_;
    std::vector<std::vector<Edit>> undo_, redo_;
    std::vector<Pending> pending_;
    std::vector<Pending> saved_;  // what earlier saves wrote, written again from the first text
    std::map<std::string, std::string> first_text_, written_;  // by file
    FieldPath last_;
    // A newly made component of each type asked about, for the defaults.
    mutable std::unordered_map<const TypeInfo*, std::unique_ptr<Component>> fresh_;
};

}  // namespace ek

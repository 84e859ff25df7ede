#pragma once
// What the workbench shows and changes, without drawing any of it: the scene's tree of
// objects, each component's described fields read and written as JSON text by path, the
// routines and delayed calls waiting on an object, an object copied out in the scene
// files' format, and the pause. Every change goes through here, so it is checked the
// same way whatever widget asked for it, and a refused one changes nothing.
#include <cstdint>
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

// An object's path names it from its root down ("HUD/HealthBar"); where siblings share a
// name, "Soldier[1]" is the second of them (the tree's paths say so), "Soldier" the first.
// A field by path: the object's path, the component's
// type ("Slider", or "BoxShape[1]" for the second of its type on the object), the field.
struct FieldPath {
    std::string object;
    std::string component;
    std::string field;
};

class WorkbenchModel {
public:
    explicit WorkbenchModel(World& world) : world_(world) {}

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
    bool has_object(const std::string& path) const { return object(path) != nullptr; }
    // "" when done, else what was wrong.
    std::string set_active(const std::string& path, bool on);

    struct ComponentView {
        std::string name;  // as a FieldPath names it
        const TypeInfo* type = nullptr;
        bool enabled = true;
    };
    std::vector<ComponentView> components(const std::string& path) const;
    std::string set_enabled(const std::string& path, const std::string& component, bool on);

    struct FieldView {
        const FieldInfo* info = nullptr;
        nlohmann::json value;  // as the state dump shows it
    };
    // The field's line of help: what it does, its unit and its default, the value of a
    // newly made component ("how far the sword reaches (units); default 1.2").
    std::string help_line(const TypeInfo& type, const FieldInfo& f) const;
    std::vector<FieldView> fields(const std::string& path, const std::string& component) const;
    // The value as JSON text into `out`; "" when done, else what was wrong.
    std::string get_field(const FieldPath& at, std::string& out) const;
    // A value as scene data writes it ("3.5", "[1, 0, 0]", "\"Run\"", a ref as an object
    // path: "\"HUD/HealthBar\"", "\"@Sparks\"" or null). A bad path or value is an error
    // naming the object, the component and the field, and the field keeps its value.
    std::string set_field(const FieldPath& at, const std::string& json_text);
    // The objects a ref field may name: those that carry what it refers to.
    std::vector<std::string> ref_targets(const FieldPath& at) const;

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

    // The object and its children as a scene file's entry: refs inside the tree as
    // "./path", outside it as scene paths, to templates as "@name". Null when there is no
    // such object.
    nlohmann::json copy_json(const std::string& path) const;

    // Loads the scene again with its level started at `wave` (from 1): every behaviour
    // that keeps progress (the wave spawner) begins there, with the counts it would have.
    // The load comes at the end of the frame, or in the next frame a pause holds.
    std::string start_at_wave(int wave);

    FrameGate& gate() { return gate_; }
    const FrameGate& gate() const { return gate_; }

private:
    std::vector<Object*> roots() const;
    Object* object(std::string_view path) const;
    Component* component(const Object& o, const std::string& name) const;
    // The field's place, or an error naming what of the path is missing.
    std::string find(const FieldPath& at, Component*& c, const FieldInfo*& f) const;

    World& world_;
    FrameGate gate_;
    // A newly made component of each type asked about, for the defaults.
    mutable std::unordered_map<const TypeInfo*, std::unique_ptr<Component>> fresh_;
};

}  // namespace ek

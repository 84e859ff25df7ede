#pragma once
// The world's insides, seen by the engine only: the engine's part of the World, and its
// door into the API's objects, components and behaviours.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/reached.h"
#include "engine/core/task_queue.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace ek {

class WorldListener;

// An engine part that takes a turn in the frame (physics, animation, drawing, input).
// Each is made on first use through WorldImpl::system<S>() and lives as long as the world.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Within a phase, lower goes first (textures 1, draw list 5, input 10, device 12, the
    // shared run kept 13, ui 20, physics 30, animation 40, particles 50, a race's ghost 58,
    // sprites 60, debug shapes 65, ads 75, a shared run's overlay 76, player notice 77, data
    // faults 79, audio and debug overlay 80, workbench 85, renderer 90). The UI draws at its
    // 20 too: screen quads go over the world's whatever their turn, and the ads' and the
    // overlays' over the UI's.
    virtual int order() const = 0;
    virtual void begin_frame(float unscaled_dt) { (void)unscaled_dt; }  // events, input
    virtual void fixed_step(float h) { (void)h; }                       // physics and its callbacks
    virtual void animate(float dt) { (void)dt; }
    virtual void draw(float dt) { (void)dt; }
    virtual void scene_unloading() {}
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <>
struct EnginePart<World>;
using WorldImpl = EnginePart<World>;

template <>
struct EnginePart<World> {
    explicit EnginePart(World& w);
    ~EnginePart();
    // Tears the scene and the stored templates down, and the routines' frames with them.
    void shut_down();
    static WorldImpl& of(World& w) { return *w.impl_; }
    static const WorldImpl& of(const World& w) { return *w.impl_; }
    // At its end the world tears every object down (stored templates too) while the engine
    // parts their components registered with still stand; the parts go after, with the
    // members below.

    World& world;
    SlotTable slots;
    Log log;
    Random random;
    std::unique_ptr<Settings> settings;

    // Time.
    RoutineClock clock;  // game clock and frames run
    float delta = 0;
    float unscaled_delta = 0;
    float time_scale = 1;
    double accumulator = 0;
    bool in_fixed_step = false;

    // Objects of the scene and templates, in creation order; torn-down ones are freed at
    // the end of the frame.
    std::vector<std::unique_ptr<Object>> objects;
    std::size_t live_objects = 0;  // scene objects, not templates
    std::vector<Behaviour*> behaviours;  // creation order; null once destroyed
    bool behaviours_holes = false;
    std::size_t unstarted = 0;
    std::unordered_map<std::string, std::vector<Object*>, StringHash, std::equal_to<>> tags;
    std::vector<Object*> pending_destroy;
    // Objects being made (a scene's load, a copy, an object or a component added by code),
    // how deep: a count of the heap (the tests', the benchmarks') sets their making apart
    // from a frame's own work.
    std::uint32_t making = 0;
    struct Making {
        explicit Making(WorldImpl& w) : w_(w) { ++w_.making; }
        ~Making() { --w_.making; }
        Making(const Making&) = delete;
        Making& operator=(const Making&) = delete;
        WorldImpl& w_;
    };
    std::size_t freed_objects = 0;  // torn down since `objects` last let go of them
    std::uint64_t next_serial = 1;

    // Routines, delayed calls and delayed destruction.
    TaskQueue tasks;
    std::uint64_t next_task = 1;  // the start order of the next task
    std::vector<TaskQueue::Id> due_tasks, owned_tasks;  // kept for their capacity

    // Scenes and data.
    std::string data_dir;
    // Draws what the pixel font lacks ("" none). The runner hands the host's lookup instead,
    // which takes milliseconds: font() runs it the first time a text needs the font.
    std::string font_file;
    std::function<std::string()> find_font;
    const std::string& font() {
        if (find_font) font_file = std::exchange(find_font, nullptr)();
        return font_file;
    }
    std::vector<std::string> build_order;
    bool build_order_loaded = false;
    std::string scene_name;
    int scene_index = -1;
    std::optional<std::string> requested_scene;
    std::map<std::string, Object*, std::less<>> store;   // resource templates by file name
    std::map<std::string, Object*, std::less<>> inline_templates;
    std::vector<std::string> templates_loading;  // resource templates being built, outermost first
    // The resource templates the loaded scene names, and those each template names: a
    // template saved again while the game runs is seen at once where the scene uses it.
    std::set<std::string, std::less<>> scene_templates;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> template_uses;
    bool building_scene = false;
    // What the scene load under way (or a template loaded on its own) has made so far.
    // Stored templates count as if built in every load that names them, so that a load
    // counts the same whatever an earlier one left in the store (a start, a reload).
    struct LoadBudget {
        int depth = 0;  // loads under way, the outermost one owning the budget
        std::size_t objects = 0, components = 0;
        bool spent = false;  // said once; the rest of the load is left out
        std::set<std::string, std::less<>> templates;  // the stored templates counted in it
    } load_budget;
    // The scene's own template being built ("" for none): the first link of a chain of
    // templates in the budget's error line.
    std::string inline_building;
    // Counts a stored template found in the store, with those it names, into the load
    // under way (each once a load); false, said once, when that passes the budget.
    bool charge_stored(std::string_view name);
    std::vector<std::string> layer_names;
    std::vector<std::pair<int, int>> layer_ignore;  // layers that never touch
    // Where each object made from data was written, by object id, for the workbench's
    // saves: the file (from the data folder) and the JSON pointer of the entry that made
    // it or set its values. A template's copy made while the game runs has none of its
    // own; it knows the template object it was copied from (copied_from).
    struct DataEntry {
        std::string file;  // "scenes/Wave.json"
        std::string at;    // "/objects/3/children/0"; "" for a template file's root
        bool scene = false;  // from a scene file: gone with the scene
    };
    std::unordered_map<std::uint64_t, DataEntry> data_entries;
    const DataEntry* entry_of(const Object& o) const {
        auto it = data_entries.find(o.id());
        return it == data_entries.end() ? nullptr : &it->second;
    }
    static Object* copied_from(const Object& o) { return static_cast<Object*>(o.copied_from_.handled()); }

    bool ios = false;  // the platform, as the runner found it (World::is_ios)
    // What the world reaches of its data, where a test keeps count (else null).
    Reached* reached = nullptr;
    void reach(ReachKind kind, std::string_view name) {
        if (reached) reached->add(data_dir, kind, name);
    }
    // A copy of the template (or a part of it) put into play: it, the templates it was
    // built on and those copied inside it.
    void reach_template(const Object& t);

    // The window was closed or the program asked to stop.
    bool quit_requested = false;
    // A world stepped beside the one shown (a race's ghost): it reads no window events and
    // reaches no device (no buzz, no wake lock).
    bool beside = false;
    // A shared run being watched: it plays as it was played, but the buzz of its hits is
    // for the one who played it, not for the one who watches.
    bool watched = false;

    // Hooks.
    std::vector<WorldListener*> listeners;  // the event dump, the sound cues
    void add_listener(WorldListener& l) { listeners.push_back(&l); }
    void remove_listener(WorldListener& l) { std::erase(listeners, &l); }
    template <class F>
    void notify(F&& f) {
        for (std::size_t i = 0; i < listeners.size(); ++i) f(*listeners[i]);
    }
    std::vector<Subsystem*> subsystems;  // sorted by order()
    std::vector<Subsystem*> systems_now;  // the ones taking part in the phase under way
    std::vector<std::unique_ptr<Subsystem>> owned_systems;
    // Systems by type, found in constant time: the hot paths (sprites, textures) ask every frame.
    std::vector<Subsystem*> by_type;
    static std::size_t next_system_type() {
        static std::size_t n = 0;
        return n++;
    }
    template <class S>
    static std::size_t system_type() {
        static const std::size_t id = next_system_type();
        return id;
    }
    template <class S>
    S& system() {
        std::size_t id = system_type<S>();
        if (id < by_type.size() && by_type[id]) return *static_cast<S*>(by_type[id]);
        auto made = std::make_unique<S>(*this);
        S& r = *made;
        add_system(std::move(made));
        if (by_type.size() <= id) by_type.resize(id + 1, nullptr);
        by_type[id] = &r;
        return r;
    }
    template <class S>
    S* find_system() const {
        std::size_t id = system_type<S>();
        return id < by_type.size() ? static_cast<S*>(by_type[id]) : nullptr;
    }
    void add_system(std::unique_ptr<Subsystem> s);

    // --- objects ---
    Object& new_object(std::string name, Object* parent, bool is_template);
    Component& new_component(Object& o, const TypeInfo& type);
    void set_tag_index(Object& o, bool in);
    void set_effective(Object& o);
    void activate_tree(Object& root);  // lifecycle for a freshly made tree
    void component_enable(Component& c);
    void component_disable(Component& c);
    // A freshly copied tree becomes a stored template: out of the scene's lists, inactive.
    void make_template(Object& root);
    // Each of the children `o` has now, whatever `f` does to its list (a callback may
    // reparent or destroy them). The list is copied onto a stack of the world's, which
    // keeps its room from one walk to the next.
    std::vector<Object*> child_stack;
    template <class F>
    void for_each_child(const Object& o, F&& f) {
        const std::size_t base = child_stack.size(), n = o.children_.size();
        child_stack.insert(child_stack.end(), o.children_.begin(), o.children_.end());
        for (std::size_t i = 0; i < n; ++i) f(*child_stack[base + i]);
        child_stack.resize(base);
    }
    void mark_destroy(Object& o);
    void mark_subtree(Object& o);
    void teardown(Object& o, bool emit);
    void end_of_frame();
    Object& copy_tree(const Object& src, Object* parent, std::unordered_map<const Handled*, Handled*>& map,
                      std::vector<std::pair<Object*, const Object*>>& pairs);
    void copy_fields(const std::vector<std::pair<Object*, const Object*>>& pairs,
                     const std::unordered_map<const Handled*, Handled*>& map);
    void clear_scene();

    // --- callbacks ---
    template <class F>
    void guarded(const Component& c, const char* what, F&& f);
    void report(const Component* c, const char* what, const std::exception& e);
    void ensure_started(Behaviour& b);
    static void take_own_components(Behaviour& b);
    template <class F>
    void each_behaviour(std::uint8_t step, const char* what, F cb);
    void run_starts();

    // --- tasks ---
    RoutineId start_routine(Behaviour& owner, Routine r);
    void resume(TaskQueue::Id id);
    void after_last_step(TaskQueue::Id id);
    void kill_task(Task& t);
    // A task started now, in start order.
    TaskQueue::Id add_task(Task t);
    void stop_routines_of(Behaviour& b, bool calls_too);
    void run_due_tasks();

    // --- scenes ---
    bool ensure_build_order();
    // build_order.json's scenes, each fault a line of the log.
    std::vector<std::string> read_build_order();
    void load_layers();
    bool valid_name(std::string_view name) const;
    // A scene file of that name in the data folder, whether or not the build order has it.
    bool has_scene(std::string_view name) const;
    // The build order's scenes, then the other scene files: what a scene name may be.
    std::vector<std::string> scene_names() const;
    void apply_scene_request();
    bool load_scene(const std::string& name);
    // Builds the scene's objects without starting them, only to see its faults (on a world
    // of its own: the loaded scene goes).
    bool check_scene(const std::string& name);
    bool read_scene(const std::string& name, bool live);
    bool build_scene(const std::string& name, bool live);
    std::vector<Object*> loaded_roots;  // the roots a scene built, until they are activated
    // What the next scene load hands on to the behaviours that keep progress (Progress in
    // describe.h): by their place, to those whose data is as it was (a scene built again),
    // or one to every one of them (the level started further on).
    struct ProgressHandOn {
        std::map<std::string, std::pair<std::string, Progress>> by_place;  // place: data, progress
        std::optional<Progress> to_all;
    } progress_hand_on;
    std::map<std::string, std::string> progress_data;  // each one's data as the scene's load built it
    // Before the scene is built again: each behaviour's progress, kept by its place.
    void keep_progress();
    // After a scene's load, before anything starts.
    void hand_on_progress();
    Object* load_store_template(std::string_view name);
    int layer_index(std::string_view name) const;
    // Physics writes a moved body back without calling on_transform_set (engine/physics).
    static void place_quietly(Object& o, Vec2 world_xy, float world_rotation);
    // Data loading sets an object's own values before it takes part: no callbacks.
    static void load_active(Object& o, bool on) { o.active_self_ = on; }
    static void load_position(Object& o, Vec3 p) { o.local_position_ = p; }
    static void load_rotation(Object& o, float radians) { o.local_rotation_ = radians; }
    static void load_scale(Object& o, Vec2 s) { o.local_scale_ = s; }
    static void load_enabled(Component& c, bool on) { c.enabled_ = on; }
    // A tree built only to be checked counts as active, with no callback run (the
    // physics makes its bodies to see what it would refuse).
    static void mark_active_for_check(Object& o) { o.active_ = true; }

    // --- the engine's view of objects ---
    static const std::vector<std::unique_ptr<Component>>& components(const Object& o) { return o.components_; }
    template <class T>
    static T* component(const Object& o) {
        return o.first<T>();
    }
    static Object* parent_of(const Object& o) { return o.parent_; }
    static const std::vector<Object*>& children_of(const Object& o) { return o.children_; }
    // on_transform_set down the tree, for the components that listen.
    static void notify_transform(Object& o);
    static Object* child_of(const Object& o, std::string_view name);
    static Object* path_from(const Object& from, std::string_view path);
    // A scene object by path from its root, or null.
    Object* find_path(std::string_view path) const;
    // Live scene objects in creation order, as World::objects() walks them.
    SceneView scene_objects() const;

    // --- the frame ---
    void step_frame(float dt);
    // The drawing phase alone, with no time passing: a paused game's picture made again
    // from its objects as they are now (what the workbench changed shows at once).
    void redraw();
    // A phase of the engine parts. One that fails on bad data says so and the frame goes
    // on. A part made during a phase (the first text drawn makes the texture store) joins
    // at the next one: the phase walks a copy, which keeps its capacity from frame to frame.
    template <class F>
    void each_system(const char* phase, F&& call) {
        systems_now = subsystems;
        for (auto* s : systems_now) {
            try {
                call(*s);
            } catch (const std::exception& e) {
                log.error(std::string("engine, ") + phase + ": " + e.what());
            }
        }
    }
};

template <class F>
void WorldImpl::guarded(const Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        report(&c, what, e);
    }
}

// The first component of type T on `o`, or null: the engine's own lookup, without a Ref.
template <class T>
T* component_of(const Object& o) {
    return WorldImpl::component<T>(o);
}

inline WorldImpl& impl_of(World& w) { return WorldImpl::of(w); }
inline const WorldImpl& impl_of(const World& w) { return WorldImpl::of(w); }

// "a, b, c"
std::string join_names(const std::vector<std::string>& names);

}  // namespace ek

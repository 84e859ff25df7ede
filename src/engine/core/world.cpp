// The World facade and the frame loop.
#include <algorithm>

#include "engine/core/events.h"
#include "engine/core/world_impl.h"

namespace ek {

WorldImpl::EnginePart(World& w) : world(w), settings(std::make_unique<MemorySettings>()) {}

void WorldImpl::add_system(std::unique_ptr<Subsystem> s) {
    Subsystem* raw = s.get();
    owned_systems.push_back(std::move(s));
    // upper_bound puts a system after those of equal order, so ties run in the order they were
    // added.
    auto at = std::upper_bound(subsystems.begin(), subsystems.end(), raw,
                               [](Subsystem* a, Subsystem* b) { return a->order() < b->order(); });
    subsystems.insert(at, raw);
}

WorldImpl::~EnginePart() { shut_down(); }

void WorldImpl::shut_down() {
    clear_scene();
    // Stored templates go too, while the systems they registered with still exist.
    for (auto& o : objects)
        if (!o->freed_ && !o->parent_) teardown(*o, false);
    objects.clear();
    tasks.clear();  // with the frames of routines that still wait
}

World::World() : impl_(std::make_unique<WorldImpl>(*this)) {}
// The objects go while the world is whole: their components reach the engine through it,
// and a unique_ptr may be null while it deletes (libc++'s is, the browser's).
World::~World() { impl_->shut_down(); }

Log& World::log() { return impl_->log; }
Random& World::random() { return impl_->random; }
Settings& World::settings() { return *impl_->settings; }
void World::set_settings(std::unique_ptr<Settings> s) { impl_->settings = std::move(s); }

float World::time() const { return static_cast<float>(impl_->clock.time); }
// Code called from a fixed step reads the step's length here and need not know which pass it runs
// in.
float World::delta_time() const { return impl_->in_fixed_step ? fixed_delta : impl_->delta; }
float World::unscaled_delta_time() const { return impl_->unscaled_delta; }
float World::time_scale() const { return impl_->time_scale; }
// A negative scale would run the clock backwards, so it becomes 0, which stops scaled time.
void World::set_time_scale(float s) { impl_->time_scale = s < 0 ? 0 : s; }
std::uint64_t World::frame_count() const { return impl_->clock.frame; }

Object& World::create_object(std::string name, Vec3 position) {
    WorldImpl::Making made(*impl_);
    Object& o = impl_->new_object(std::move(name), nullptr, false);
    WorldImpl::load_position(o, position);
    impl_->activate_tree(o);
    return o;
}

Object& World::instantiate(const Object& original, Vec3 position, float rotation) {
    WorldImpl::Making made(*impl_);
    std::unordered_map<const Handled*, Handled*> map;
    std::vector<std::pair<Object*, const Object*>> pairs;
    Object& root = impl_->copy_tree(original, nullptr, map, pairs);
    impl_->copy_fields(pairs, map);
    if (original.is_template()) impl_->reach_template(original);
    WorldImpl::load_position(root, position);
    WorldImpl::load_rotation(root, rotation);
    impl_->notify([&](WorldListener& l) { l.instantiated(root); });
    impl_->activate_tree(root);
    return root;
}

void World::destroy(Object& o) { impl_->mark_destroy(o); }

// The delay counts in scaled time, so it stands still while the time scale is 0. Even a zero delay
// waits for the next frame, whose run_due_tasks marks the object for that frame's end. The target
// is held as a Ref, and the task does nothing if it no longer resolves.
void World::destroy(Object& o, float delay) {
    Task t;
    t.kind = Task::Kind::destroy;
    t.target = Ref<Object>(&o);
    t.wake_time = impl_->clock.time + static_cast<double>(delay);
    t.wake_frame = impl_->clock.frame + 1;
    impl_->add_task(t);
}

// Tears down inside this call, whereas destroy leaves the object running until the end of the
// frame.
void World::destroy_now(Object& o) { impl_->teardown(o, true); }

Ref<Object> World::find_with_tag(std::string_view tag) const {
    auto it = impl_->tags.find(tag);
    if (it == impl_->tags.end()) return {};
    // Inactive objects stay in the tag index, so activity is checked here.
    for (Object* o : it->second)
        if (o->active()) return Ref<Object>(o);
    return {};
}

std::vector<Ref<Object>> World::find_all_with_tag(std::string_view tag) const {
    std::vector<Ref<Object>> out;
    auto it = impl_->tags.find(tag);
    if (it == impl_->tags.end()) return out;
    out.reserve(it->second.size());
    for (Object* o : it->second)
        if (o->active()) out.emplace_back(o);
    return out;
}

std::size_t World::count_with_tag(std::string_view tag) const {
    auto it = impl_->tags.find(tag);
    if (it == impl_->tags.end()) return 0;
    return static_cast<std::size_t>(
        std::count_if(it->second.begin(), it->second.end(), [](const Object* o) { return o->active(); }));
}

ObjectView World::tagged(std::string_view tag) const {
    static const std::vector<Object*> none;
    auto it = impl_->tags.find(tag);
    return ObjectView(it == impl_->tags.end() ? none : it->second);
}

Ref<Object> World::find_path(std::string_view path) const { return Ref<Object>(impl_->find_path(path)); }

// The first segment must name a root of the scene. The first root with that name decides: if the
// rest of the path is not found under it, the result is null and later roots of the same name are
// not tried.
Object* WorldImpl::find_path(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& o : objects) {
        if (o->freed_ || o->is_template_ || o->parent_ || o->name_ != head) continue;
        return slash == std::string_view::npos ? o.get() : path_from(*o, path.substr(slash + 1));
    }
    return nullptr;
}

SceneView World::objects() const { return impl_->scene_objects(); }

SceneView WorldImpl::scene_objects() const { return SceneView(objects); }

std::size_t World::object_count() const { return impl_->live_objects; }

std::uint64_t World::next_object_id() const { return impl_->next_serial; }

// --- the frame ---

namespace {
// Which of the component's described fields holds the handle at `ref`: " (field 'x')",
// " (element 2 of field 'xs')", or "" for a handle of its own (a local, a lookup's).
std::string field_holding(const Component& c, const void* ref) {
    // The table's accessors take a mutable component; here the addresses are only compared,
    // nothing is written.
    auto& self = const_cast<Component&>(c);
    for (const FieldInfo& f : c.type().fields) {
        void* at = f.access(self);
        if (f.type->kind == FieldKind::ref && at == ref) return " (field '" + f.name + "')";
        if (f.type->kind == FieldKind::list && f.type->element->kind == FieldKind::ref)
            for (std::size_t i = 0, n = f.type->size(at); i < n; ++i)
                if (f.type->at(at, i) == ref) return " (element " + std::to_string(i) + " of field '" + f.name + "')";
    }
    return {};
}
}  // namespace

void WorldImpl::report(const Component* c, const char* what, const std::exception& e) {
    std::string who = c ? c->type().name + " on '" + c->object().name() + "'" : std::string("engine");
    std::string where;
    // Only a broken reference raised for a known component gets the field suffix; other exceptions
    // are logged with their message alone.
    if (const auto* broken = dynamic_cast<const BrokenRef*>(&e); broken && broken->ref() && c)
        where = field_holding(*c, broken->ref());
    log.error(who + ", " + what + ": " + e.what() + where);
}

// The components a behaviour's describe table names as its own are taken first.
void WorldImpl::take_own_components(Behaviour& b) {
    const TypeInfo& type = b.type();
    // own_fields holds indexes into fields, and these must be reference fields, because access
    // returns an untyped address that is cast to RefBase.
    for (std::size_t i : type.own_fields) {
        const FieldInfo& f = type.fields[i];
        static_cast<RefBase*>(f.access(b))->set_handled(f.type->target_on(b.object()));
    }
}

void WorldImpl::ensure_started(Behaviour& b) {
    if (b.started_) return;
    // Set before on_start, so a nested call cannot start the behaviour twice. Its own components
    // are filled in first and are there for on_start to use.
    b.started_ = true;
    --unstarted;
    take_own_components(b);
    guarded(b, "on_start", [&] { b.on_start(); });
}

void WorldImpl::run_starts() {
    if (unstarted == 0) return;
    // Behaviours made by an on_start lie beyond n and are not reached in this pass. The loop ends
    // early once the count is zero; behaviours that are not live keep their place in it until they
    // are switched on.
    std::size_t n = behaviours.size();
    for (std::size_t i = 0; i < n && unstarted > 0; ++i) {
        Behaviour* b = behaviours[i];
        if (b && !b->started_ && b->live_) ensure_started(*b);
    }
}

// Calls `cb` on every live behaviour whose type has that step, in creation order;
// behaviours made during the pass wait for the next.
// A behaviour not started yet starts in the first fixed or per-frame pass that reaches
// it, whether or not it has that step; the late pass leaves it for the next frame.
template <class F>
void WorldImpl::each_behaviour(std::uint8_t step, const char* what, F cb) {
    std::size_t n = behaviours.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours[i];
        if (!b) continue;
        if (!b->started_) {
            if (!b->live_ || step == late_step_bit) continue;
            ensure_started(*b);
        }
        // Live asked again: on_start may have switched it off.
        if ((b->steps_ & step) && b->live_) guarded(*b, what, [&] { cb(*b); });
    }
}

void World::step_frame(float dt) { impl_->step_frame(dt); }
bool World::is_ios() const { return impl_->ios; }

// Draws again with zero time and leaves the clock, the frame number and the tasks alone.
void WorldImpl::redraw() {
    unscaled_delta = 0;
    delta = 0;
    each_system("drawing", [](Subsystem& s) { s.draw(0); });
}

void WorldImpl::step_frame(float dt) {
    WorldImpl& w = *this;
    if (dt < 0) dt = 0;
    float unscaled = std::min(dt, 0.25f);
    w.unscaled_delta = unscaled;
    w.delta = unscaled * w.time_scale;
    w.clock.time += static_cast<double>(w.delta);
    ++w.clock.frame;

    auto each_system = [&w](const char* phase, auto&& call) { w.each_system(phase, call); };
    each_system("input", [&](Subsystem& s) { s.begin_frame(unscaled); });
    w.run_starts();

    w.accumulator += static_cast<double>(w.delta);
    // A small tolerance keeps 1/60 s frames from losing a step to rounding.
    while (w.accumulator >= static_cast<double>(World::fixed_delta) - 1e-9) {
        w.accumulator -= static_cast<double>(World::fixed_delta);
        w.in_fixed_step = true;
        w.each_behaviour(fixed_step_bit, "on_fixed_step", [](Behaviour& b) { b.on_fixed_step(); });
        each_system("physics", [](Subsystem& s) { s.fixed_step(World::fixed_delta); });
        w.in_fixed_step = false;
    }

    w.each_behaviour(frame_bit, "on_frame", [](Behaviour& b) { b.on_frame(); });
    w.run_due_tasks();
    each_system("animation", [&](Subsystem& s) { s.animate(w.delta); });
    w.each_behaviour(late_step_bit, "on_late_step", [](Behaviour& b) { b.on_late_step(); });
    each_system("drawing", [&](Subsystem& s) { s.draw(w.delta); });
    w.end_of_frame();
}

}  // namespace ek

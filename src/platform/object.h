#pragma once
// Scene objects and their components.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/describe.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace ek {

class World;
class Object;

class Component : public Handled {
public:
    Object& object() const { return *object_; }
    World& world() const;
    const TypeInfo& type() const { return *type_; }
    std::string handle_kind() const override { return type_ ? type_->name : "component"; }
    Component* as_component() override { return this; }

    // A component's own switch (behaviours, colliders, renderers). Turning it off while
    // the object stays active calls on_disable, turning it on calls on_enable.
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    // Enabled and on an object that is active with all its parents.
    bool active_and_enabled() const;

    // Lifecycle, called by the world. on_create runs once, the first time the object is
    // active; on_enable / on_disable whenever the component starts or stops taking part.
    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    // Code moved or turned the object (or a parent) directly.
    virtual void on_transform_set() {}

protected:
    Component() = default;
    // Call in the constructor of a component that wants on_transform_set.
    void listen_to_transform() { listens_to_transform_ = true; }

private:
    template <class>
    friend struct EnginePart;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;  // on_create has run
    bool live_ = false;     // on_enable has run without a matching on_disable
    bool listens_to_transform_ = false;
};

namespace detail {
// Where the T of a component of each registered type lies, from the component (by the
// type's index; `unknown` until asked, `not_a` when it has none). It is found once, by
// dynamic_cast, and kept for each thread: a lookup by a base or an interface then costs
// a read, not a walk of the classes.
inline constexpr std::ptrdiff_t unknown_cast = PTRDIFF_MIN, not_a = PTRDIFF_MAX;
template <class T>
std::vector<std::ptrdiff_t>& cast_offsets() {
    static thread_local std::vector<std::ptrdiff_t> by_type;
    return by_type;
}
}  // namespace detail

// The component as a T (its own type, a base of it or an interface it implements), or null.
template <class T>
T* component_cast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        const TypeInfo& type = c->type();
        if constexpr (std::is_base_of_v<Component, T>)
            if (&type == type_of<T>()) return static_cast<T*>(c);
        std::vector<std::ptrdiff_t>& offsets = detail::cast_offsets<T>();
        if (type.index < offsets.size() && offsets[type.index] != detail::unknown_cast) {
            const std::ptrdiff_t at = offsets[type.index];
            return at == detail::not_a ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + at);
        }
        T* t = dynamic_cast<T*>(c);
        if (offsets.size() <= type.index) offsets.resize(type.index + 1, detail::unknown_cast);
        offsets[type.index] = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : detail::not_a;
        return t;
    }
}

// The object at place i of a list the world keeps; null for one a walk leaves out.
inline Object* object_at(const std::vector<Object*>& list, std::size_t i) { return list[i]; }
inline Object* object_at(const std::vector<std::unique_ptr<Object>>& list, std::size_t i);

// A walk over objects that the world lends: range-for over it yields each one as Object&.
// It reads the world's own list as it goes, so it never dangles and allocates nothing:
// objects added during the walk are left out, and one taken off the list meanwhile (a
// new tag, a new parent, a destruction at once) is not seen; where the list closes up
// behind it (a tag's, a parent's), neither is the one after it. It is for the step under
// way: to keep objects, keep Refs.
template <class List>
class BasicObjectView {
public:
    explicit BasicObjectView(const List& list) : list_(&list), count_(list.size()) {}
    BasicObjectView(const BasicObjectView&) = delete;
    BasicObjectView& operator=(const BasicObjectView&) = delete;

    class iterator {
    public:
        Object& operator*() const { return *object_at(*list_, i_); }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        // Ends at the walk's last place, or sooner where the list has shrunk.
        bool operator!=(const iterator& end) const { return i_ < end.i_ && i_ < list_->size(); }
        bool operator==(const iterator& end) const { return !(*this != end); }

    private:
        friend class BasicObjectView;
        iterator(const List* list, std::size_t i) : list_(list), i_(i) { skip(); }
        void skip() {
            if constexpr (!std::is_same_v<List, std::vector<Object*>>)
                while (i_ < list_->size() && !object_at(*list_, i_)) ++i_;
        }
        const List* list_;
        std::size_t i_;
    };
    iterator begin() const { return {list_, 0}; }
    iterator end() const { return {list_, count_}; }
    bool empty() const { return !(begin() != end()); }

private:
    const List* list_;
    std::size_t count_;
};

// A list of objects, each of them walked (a tag's, a parent's children).
using ObjectView = BasicObjectView<std::vector<Object*>>;
// The world's own objects, less those torn down in this frame and the stored templates.
using SceneView = BasicObjectView<std::vector<std::unique_ptr<Object>>>;

class Object : public Handled {
public:
    static std::string kind_name() { return "object"; }
    std::string handle_kind() const override { return "object '" + name_ + "'"; }

    World& world() const { return *world_; }
    std::uint64_t id() const { return serial_; }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }
    // The template this object was copied from, if any ("" otherwise).
    const std::string& template_name() const { return template_name_; }
    bool is_template() const { return is_template_; }
    bool destroying() const { return destroying_; }

    // Own active flag, and effective activity (own flag and every parent active).
    bool active_self() const { return active_self_; }
    bool active() const { return active_; }
    void set_active(bool on);

    // Hierarchy.
    Ref<Object> parent() const { return Ref<Object>(parent_); }
    ObjectView children() const { return ObjectView(children_); }
    void set_parent(Object* parent, bool keep_world_position = true);
    Ref<Object> child(std::string_view name) const;
    // A descendant by path of names ("Panel/Button").
    Ref<Object> find_path(std::string_view path) const;
    // "HUD/HealthBar": names from the root down.
    std::string path() const;
    Object& root();
    const Object& root() const;

    // Transform. Positions carry z for drawing order of the camera; physics uses x and y.
    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 p);
    Vec3 position() const { return parent_ ? position_in_parent() : local_position_; }
    void set_position(Vec3 p);
    float local_rotation() const { return local_rotation_; }  // radians about z
    void set_local_rotation(float radians);
    float rotation() const;
    void set_rotation(float radians);
    void set_rotation(Quat q) { set_rotation(q.z_angle()); }
    Vec2 local_scale() const { return local_scale_; }
    void set_local_scale(Vec2 s);
    Vec2 lossy_scale() const;
    // A point given relative to this object, in world space.
    Vec2 transform_point(Vec2 local) const;

    // Components.
    // May be absent: a null Ref is a normal answer.
    template <class T>
    Ref<T> find() const {
        Ref<T> found;
        for (const auto& c : components_)
            if (component_cast<T>(c.get())) {
                found.set_handled(c.get());  // no cast back from an interface
                break;
            }
        return found;
    }
    // Must be there: a missing one throws BrokenRef, which the loop logs.
    template <class T>
    T& get() const {
        if (T* t = first<T>()) return *t;
        throw BrokenRef("missing " + Ref<T>::kind() + " on object '" + name_ + "'");
    }
    // This object first, then its descendants depth first.
    template <class T>
    Ref<T> find_in_children(bool include_inactive = false) const {
        return Ref<T>(first_in_tree<T>(include_inactive));
    }
    // Every T on this object and its descendants, depth first, that is enabled on an
    // active object (or all of them with include_inactive).
    template <class T>
    std::vector<Ref<T>> find_all_in_children(bool include_inactive = false) const {
        std::vector<Ref<T>> out;
        collect<T>(out, include_inactive);
        return out;
    }
    // Adds a registered component type at run time. On an active object its on_create and
    // on_enable run at once; a behaviour's on_start waits for the frame's next pass of
    // steps (the next frame's starts at the latest), and comes before its first step.
    template <class T>
    T& add() {
        return static_cast<T&>(add_component(registered(type_of<T>())));
    }
    Component& add_component(const TypeInfo& type);

    ~Object() override;

private:
    template <class>
    friend struct EnginePart;
    friend Object* object_at(const std::vector<std::unique_ptr<Object>>& list, std::size_t i);
    Object() = default;
    template <class T>
    T* first() const {
        for (const auto& c : components_)
            if (auto* t = component_cast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void collect(std::vector<Ref<T>>& out, bool include_inactive) const {
        if (!include_inactive && !active_ && !is_template_) return;
        for (const auto& c : components_)
            if (auto* t = component_cast<T>(c.get()))
                if (include_inactive || c->enabled()) out.emplace_back(t);
        for (Object* k : children_) k->collect<T>(out, include_inactive);
    }
    template <class T>
    T* first_in_tree(bool include_inactive) const {
        if (!include_inactive && !active_ && !is_template_) return nullptr;
        if (auto* t = first<T>()) return t;
        for (Object* c : children_)
            if (auto* t = c->first_in_tree<T>(include_inactive)) return t;
        return nullptr;
    }
    static const TypeInfo& registered(const TypeInfo* info);
    void notify_transform();
    void remove_child(Object* c);

    World* world_ = nullptr;
    std::uint64_t serial_ = 0;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string template_name_;
    RefBase copied_from_;  // the template's object this one is a copy of
    int layer_ = 0;
    bool active_self_ = true;
    bool active_ = false;
    bool is_template_ = false;
    bool destroying_ = false;
    bool in_tag_index_ = false;
    bool freed_ = false;  // torn down; the memory goes at the end of the frame
    int transform_listeners_ = 0;  // components below that want on_transform_set
    Vec3 position_in_parent() const;  // the world position of a child
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    Vec3 local_position_{};
    float local_rotation_ = 0;
    Vec2 local_scale_{1, 1};
    std::vector<std::unique_ptr<Component>> components_;
};

inline Object* object_at(const std::vector<std::unique_ptr<Object>>& list, std::size_t i) {
    Object* o = list[i].get();
    return o->freed_ || o->is_template_ ? nullptr : o;
}

namespace detail {
template <class T>
Handled* ref_target_on(Object& o) {
    if constexpr (std::is_same_v<T, Object>) return &o;
    else return o.find<T>().get();
}
}  // namespace detail

}  // namespace ek

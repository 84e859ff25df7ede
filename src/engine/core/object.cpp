// Objects, components and their lifecycle.
#include <algorithm>
#include <cassert>
#include <unordered_set>
#include <utility>

#include "engine/core/events.h"
#include "engine/core/transform.h"
#include "engine/core/world_impl.h"

namespace ek {

// Makes the object, enters it in the slot table for its id and links it under the parent.
// `objects` owns it; `children_` holds plain pointers. Nothing is activated here: that waits for
// set_effective, so a tree can be built whole before its callbacks run.
Object& WorldImpl::new_object(std::string name, Object* parent, bool is_template) {
    auto o = std::unique_ptr<Object>(new Object());
    Object& r = *o;
    r.world_ = &world;
    r.serial_ = next_serial++;
    r.name_ = std::move(name);
    r.is_template_ = is_template;
    r.id_ = slots.add(&r);
    r.table_ = &slots;
    if (parent) {
        r.parent_ = parent;
        parent->children_.push_back(&r);
    }
    objects.push_back(std::move(o));
    // Templates stay out of the live count and the tag index; make_template and teardown keep to
    // the same split.
    if (!is_template) {
        ++live_objects;
        set_tag_index(r, true);
    }
    return r;
}

Component& WorldImpl::new_component(Object& o, const TypeInfo& type) {
    std::unique_ptr<Component> c = type.make();
    Component& r = *c;
    r.object_ = &o;
    r.type_ = &type;
    r.id_ = slots.add(&r);
    r.table_ = &slots;
    // Counts the listener on its object and on each ancestor, so that notify_transform can skip a
    // subtree whose count is zero. A listener on a grandchild adds one to the grandchild, the
    // child and the root.
    if (r.listens_to_transform_)
        for (Object* a = &o; a; a = a->parent_) ++a->transform_listeners_;
    o.components_.push_back(std::move(c));
    if (type.is_behaviour) static_cast<Behaviour&>(r).steps_ = type.steps;
    // Behaviours of templates stay out of the list. `unstarted` counts listed ones whose
    // `started_` is false, so whoever takes such a behaviour out must lower it too.
    if (type.is_behaviour && !o.is_template_) {
        behaviours.push_back(static_cast<Behaviour*>(&r));
        ++unstarted;
    }
    return r;
}

void WorldImpl::set_tag_index(Object& o, bool in) {
    // The flag keeps an object from being listed twice, and it is what lets the erase below count
    // on finding its entry. The list is chosen by the current `tag_`, so the tag must not change
    // while the object is indexed.
    if (o.in_tag_index_ == in) return;
    o.in_tag_index_ = in;
    auto& list = tags[o.tag_];
    if (in) {
        list.push_back(&o);
    } else {
        list.erase(std::find(list.begin(), list.end(), &o));
    }
}

void Object::set_tag(std::string tag) {
    WorldImpl& w = impl_of(*world_);
    bool indexed = in_tag_index_;
    // Taken out under the old tag before `tag_` changes, since set_tag_index looks the list up by
    // it. An object that was not indexed, such as a template, stays out.
    if (indexed) w.set_tag_index(*this, false);
    tag_ = std::move(tag);
    if (indexed) w.set_tag_index(*this, true);
}

void WorldImpl::component_enable(Component& c) {
    if (c.live_ || !c.enabled_) return;
    if (!c.created_) {
        // Set before the callback, so that a nested enable from on_create does not create the
        // component twice.
        c.created_ = true;
        guarded(c, "on_create", [&] { c.on_create(); });
        if (!c.object_->active_ || c.object_->freed_) return;  // on_create turned it off
    }
    // Live before on_enable runs: if that callback disables the component, component_disable sees
    // it as live and on_disable follows.
    c.live_ = true;
    guarded(c, "on_enable", [&] { c.on_enable(); });
}

void WorldImpl::component_disable(Component& c) {
    if (!c.live_) return;
    // Cleared first, so a nested disable returns at once and on_disable does not run twice.
    c.live_ = false;
    if (c.type_->is_behaviour) stop_routines_of(static_cast<Behaviour&>(c), false);
    guarded(c, "on_disable", [&] { c.on_disable(); });
}

// Brings the effective activity of `o` and its subtree in line with the own flags,
// calling the components' lifecycle where it changes.
void WorldImpl::set_effective(Object& o) {
    // An object is active only if its own flag and those of all its ancestors are on. A child
    // switched on under an inactive parent stays inactive until the parent's activation comes down
    // through the recursion below.
    bool want = o.active_self_ && !o.is_template_ && !o.freed_ && (!o.parent_ || o.parent_->active_);
    // No change here means none below either: the children depend on this object only through
    // `active_`.
    if (want == o.active_) return;
    o.active_ = want;
    // Walked by index with the size read anew, because a callback may add components and move the
    // vector's storage. One added to an active object is already live, and component_enable then
    // passes over it.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (want) {
            if (!c.created_ && !c.enabled_) {
                c.created_ = true;  // a disabled component still gets its creation set-up
                guarded(c, "on_create", [&] { c.on_create(); });
            }
            component_enable(c);
        } else {
            component_disable(c);
        }
        // The nested call has already brought the components and children in line with the newer
        // state; going on would work from a stale `want`. So on_enable may call set_active(false)
        // on its own object.
        if (o.active_ != want) return;  // a callback changed this object's activity
    }
    for_each_child(o, [this](Object& k) { set_effective(k); });
}

void WorldImpl::activate_tree(Object& root) { set_effective(root); }

void Object::set_active(bool on) {
    if (active_self_ == on) return;
    // Recorded even for a template, which stays inactive itself: copy_tree hands the flag to its
    // copies.
    active_self_ = on;
    WorldImpl& w = impl_of(*world_);
    if (is_template_ || freed_) return;
    // Listeners hear of the own flag, before any lifecycle callback and even when an inactive
    // parent keeps the object inactive.
    w.notify([&](WorldListener& l) { l.activation(*this, on); });
    w.set_effective(*this);
}

bool Component::active_and_enabled() const { return enabled_ && object_->active(); }

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    WorldImpl& w = impl_of(object_->world());
    // On an inactive object only the flag changes; set_effective reads it when the object becomes
    // active.
    if (!object_->active()) return;
    if (on) w.component_enable(*this);
    else w.component_disable(*this);
}

World& Component::world() const { return object_->world(); }

const TypeInfo& Object::registered(const TypeInfo* info) {
    if (!info) throw std::logic_error("component type used before it was registered");
    return *info;
}

Component& Object::add_component(const TypeInfo& type) {
    WorldImpl& w = impl_of(*world_);
    WorldImpl::Making made(w);
    Component& c = w.new_component(*this, type);
    // On an inactive object on_create and on_enable wait for the activation.
    if (active_) w.component_enable(c);
    return c;
}

Object::~Object() = default;

void Object::remove_child(Object* c) {
    // Only unlinks, keeping the order of the others; the child's `parent_` is left for the caller
    // to set.
    children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

void Object::set_parent(Object* parent, bool keep_world_position) {
    if (parent == parent_ || parent == this) return;
    // Read before the relinking, as both are worked out through the current parent. The scale is
    // not made up for: the local one stays and the new parent's applies.
    Vec3 wp = position();
    float wr = rotation();
    if (parent_) parent_->remove_child(this);
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    if (keep_world_position) {
        set_position(wp);
        set_rotation(wr);
    }
    // The new parent may be active where the old one was not, or the reverse, so the lifecycle
    // callbacks can run from here.
    if (!is_template_) impl_of(*world_).set_effective(*this);
}

Object* WorldImpl::child_of(const Object& o, std::string_view name) {
    // Among children of the same name the first in order wins.
    for (Object* c : o.children_)
        if (c->name_ == name) return c;
    return nullptr;
}

Object* WorldImpl::path_from(const Object& from, std::string_view path) {
    const Object* cur = &from;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts and "." stay where they are, so "a//./b" is "a/b" and an empty path gives
        // `from` itself. ".." has no special meaning and is looked up as a name.
        if (head.empty() || head == ".") continue;
        cur = child_of(*cur, head);
    }
    return const_cast<Object*>(cur);
}

Ref<Object> Object::child(std::string_view n) const { return Ref<Object>(WorldImpl::child_of(*this, n)); }
Ref<Object> Object::find_path(std::string_view path) const { return Ref<Object>(WorldImpl::path_from(*this, path)); }

std::string Object::path() const {
    std::string p = name_;
    // The root's own name is included, whereas find_path starts below the object it is called on:
    // for "root/a", ask the root for "a".
    for (Object* a = parent_; a; a = a->parent_) p = a->name_ + "/" + p;
    return p;
}

Object& Object::root() { return const_cast<Object&>(std::as_const(*this).root()); }

const Object& Object::root() const {
    const Object* r = this;
    while (r->parent_) r = r->parent_;
    return *r;
}

// --- transform ---

Vec3 Object::position_in_parent() const {
    // Needs a parent. Only x and y go through its scale and rotation; z is simply added.
    Vec2 p = parent_->transform_point(local_position_.xy());
    return {p.x, p.y, parent_->position().z + local_position_.z};
}

Vec2 Object::transform_point(Vec2 local) const {
    // Scale, then rotation, then translation. With the object at (10, 0), scale (2, 1) and no
    // rotation, local (3, 4) becomes (6, 4) and then (16, 4).
    Vec2 s = lossy_scale();
    Vec2 p = rotate({local.x * s.x, local.y * s.y}, rotation());
    Vec3 me = position();
    return {me.x + p.x, me.y + p.y};
}

// A value set again unchanged tells no one: a body is not moved to where it is.
void Object::set_local_position(Vec3 p) {
    if (p == local_position_) return;
    local_position_ = p;
    notify_transform();
}

Vec2 unturned_offset(const Object& frame, Vec2 world) {
    // Undoes the translation and the rotation but not the scale, so the result is still in world
    // lengths.
    Vec3 at = frame.position();
    return rotate({world.x - at.x, world.y - at.y}, -frame.rotation());
}

// Where a world point lies in `parent`'s frame: the one inverse of the parent transform.
static Vec2 to_local(const Object& parent, Vec2 world) {
    Vec2 d = unturned_offset(parent, world);
    Vec2 s = parent.lossy_scale();
    // A scale of zero has no inverse; that axis gives 0 instead of dividing by zero. Otherwise
    // (16, 4) in a frame at (10, 0) with scale (2, 1) gives back (3, 4).
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0};
}

void Object::set_position(Vec3 p) {
    if (!parent_) {
        set_local_position(p);
        return;
    }
    Vec2 l = to_local(*parent_, p.xy());
    const Vec3 local{l.x, l.y, p.z - parent_->position().z};
    if (local == local_position_) return;
    local_position_ = local;
    notify_transform();
}

// A plain sum up the chain, not wrapped to one turn.
float Object::rotation() const { return parent_ ? parent_->rotation() + local_rotation_ : local_rotation_; }

void Object::set_local_rotation(float r) {
    if (r == local_rotation_) return;
    local_rotation_ = r;
    notify_transform();
}

void Object::set_rotation(float r) { set_local_rotation(parent_ ? r - parent_->rotation() : r); }

void Object::set_local_scale(Vec2 s) {
    if (s == local_scale_) return;
    local_scale_ = s;
    notify_transform();
}

Vec2 Object::lossy_scale() const {
    if (!parent_) return local_scale_;
    // Multiplied axis by axis, without regard to rotations between the levels, so a turned child
    // of an unevenly scaled parent is not sheared.
    Vec2 p = parent_->lossy_scale();
    return {p.x * local_scale_.x, p.y * local_scale_.y};
}

// Where the physics puts a body it moved: no on_transform_set goes back to the body.
void WorldImpl::place_quietly(Object& o, Vec2 p, float rot) {
    // Written straight to the fields, past the setters that notify. z is kept, and listeners on
    // children are not told either.
    Vec2 l = o.parent_ ? to_local(*o.parent_, p) : p;
    o.local_position_.x = l.x;
    o.local_position_.y = l.y;
    o.local_rotation_ = o.parent_ ? rot - o.parent_->rotation() : rot;
}

void Object::notify_transform() { WorldImpl::notify_transform(*this); }

void WorldImpl::notify_transform(Object& o) {
    if (o.transform_listeners_ == 0) return;
    // The loops hold iterators, so on_transform_set must not add components to this object or
    // change its children.
    for (auto& c : o.components_)
        if (c->listens_to_transform_) c->on_transform_set();
    for (Object* k : o.children_) notify_transform(*k);
}

// --- destruction ---

void WorldImpl::mark_destroy(Object& o) {
    // Asking twice queues once, and a child of a marked object is not queued by itself. A child
    // marked before its parent does stand in the list as well; end_of_frame skips it once freed.
    if (o.destroying_ || o.freed_) return;
    pending_destroy.push_back(&o);
    mark_subtree(o);
}

void WorldImpl::mark_subtree(Object& o) {
    o.destroying_ = true;
    for (Object* k : o.children_) mark_subtree(*k);
}

void WorldImpl::teardown(Object& o, bool emit) {
    if (o.freed_) return;
    if (o.active_) {
        // With the own flag off, set_effective finds the tree inactive and disables it.
        o.active_self_ = false;
        set_effective(o);  // on_disable down the tree
    }
    // Sent while the children are still attached and the ids still in the table. The recursion
    // passes false, so only the top of a destroyed tree is announced.
    if (emit && !o.is_template_) notify([&](WorldListener& l) { l.destroyed(o); });
    // on_destroy, then free, depth first.
    for_each_child(o, [this](Object& k) { teardown(k, false); });
    for (auto& c : o.components_) {
        // A component whose object was never active has had no on_create, and so gets no
        // on_destroy.
        if (c->created_) guarded(*c, "on_destroy", [&] { c->on_destroy(); });
    }
    for (auto& c : o.components_) {
        if (c->type_->is_behaviour && !o.is_template_) {
            auto* b = static_cast<Behaviour*>(c.get());
            stop_routines_of(*b, true);
            auto it = std::find(behaviours.begin(), behaviours.end(), b);
            if (it != behaviours.end()) {
                *it = nullptr;
                // A null is left in its place so the other entries do not shift; end_of_frame or
                // clear_scene closes the holes.
                behaviours_holes = true;
                if (!b->started_) --unstarted;
            }
        }
        slots.remove(c->id_);
    }
    if (!o.is_template_) {
        set_tag_index(o, false);
        --live_objects;
    }
    // The parent is freed after its children, so each child leaves `children_` while the parent's
    // for_each_child is still under way.
    if (o.parent_ && !o.parent_->freed_) o.parent_->remove_child(&o);
    slots.remove(o.id_);
    // Only a mark: the memory stays until `objects` is swept, so the flag can still be read
    // through the pointers in `pending_destroy`.
    o.freed_ = true;
    o.destroying_ = true;
    ++freed_objects;
}

void WorldImpl::end_of_frame() {
    // on_destroy may destroy more: the list grows while we walk it.
    for (std::size_t i = 0; i < pending_destroy.size(); ++i)
        if (!pending_destroy[i]->freed_) teardown(*pending_destroy[i], true);
    // Emptied before the sweep below deletes the objects it points to.
    pending_destroy.clear();
    if (freed_objects > 0) {
        objects.erase(std::remove_if(objects.begin(), objects.end(), [](const auto& o) { return o->freed_; }),
                      objects.end());
        freed_objects = 0;
    }
    if (behaviours_holes) {
        behaviours.erase(std::remove(behaviours.begin(), behaviours.end(), nullptr), behaviours.end());
        behaviours_holes = false;
    }
    // Last, once the destroyed objects are gone and the lists have no holes.
    apply_scene_request();
}

void WorldImpl::clear_scene() {
    // Subsystems are told first, while the scene's objects still exist.
    for (auto* s : subsystems) s->scene_unloading();
    pending_destroy.clear();
    // Roots only (teardown walks their trees); the resource store's templates stay,
    // whatever name their root has taken.
    std::unordered_set<const Object*> stored;
    // Gathered by address, so a scene root that shares a stored template's name is still torn
    // down.
    for (const auto& [name, root] : store) stored.insert(root);
    // By index, since on_destroy may make objects; new roots at the end are reached too.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Object& o = *objects[i];
        if (!o.freed_ && !o.parent_ && !stored.count(&o)) teardown(o, false);
    }
    objects.erase(std::remove_if(objects.begin(), objects.end(), [](const auto& o) { return o->freed_; }),
                  objects.end());
    freed_objects = 0;
    behaviours.erase(std::remove(behaviours.begin(), behaviours.end(), nullptr), behaviours.end());
    behaviours_holes = false;
    inline_templates.clear();
    std::erase_if(data_entries, [](const auto& e) { return e.second.scene; });
}

// --- copies ---

void WorldImpl::make_template(Object& root) {
    // The lambda receives itself as an argument in order to recurse. Parts that are already
    // templates are not taken off the count again.
    auto mark = [&](auto& self, Object& o) -> void {
        if (!o.is_template_) {
            set_tag_index(o, false);
            --live_objects;
            o.is_template_ = true;
        }
        for (Object* k : o.children_) self(self, *k);
    };
    mark(mark, root);
    behaviours.erase(std::remove_if(behaviours.begin(), behaviours.end(),
                                    [&](Behaviour* b) {
                                        // Holes are left for the usual sweep. The predicate also
                                        // adjusts `unstarted`, which works because remove_if
                                        // applies it exactly once to each element.
                                        if (!b || !b->object().is_template_) return false;
                                        if (!b->started_) --unstarted;
                                        return true;
                                    }),
                     behaviours.end());
}

void WorldImpl::reach_template(const Object& of) {
    if (!reached) return;
    const Object* root = &of;
    while (root->parent_) root = root->parent_;
    const Object& t = *root;
    // By its name in the store, else as the scene's own; then what it was built on.
    auto chain = [this](const Object* at, const std::string* built_on) {
        // The limit ends the walk should templates be built on each other in a circle.
        for (int depth = 0; depth < 64; ++depth) {
            if (at) {
                auto st = store.find(at->name_);
                // The address is compared too, as a scene's own template may bear a stored one's
                // name. A root "crate" outside the store, in scene "cave", is reported as
                // "cave/crate".
                if (st != store.end() && st->second == at) reach(ReachKind::template_, at->name_);
                else reach(ReachKind::template_, scene_name + "/" + at->name_);
                built_on = &at->template_name_;
            }
            if (!built_on || built_on->empty()) return;
            auto in = inline_templates.find(*built_on);
            auto st = store.find(*built_on);
            // The scene's own template comes before a stored one of the same name.
            at = in != inline_templates.end() ? in->second : (st != store.end() ? st->second : nullptr);
            if (!at) return;
        }
    };
    chain(&t, nullptr);
    // Copies inside it (a template holding copies of others) are in play with it.
    std::vector<const Object*> todo(t.children_.begin(), t.children_.end());
    while (!todo.empty()) {
        const Object* o = todo.back();
        todo.pop_back();
        // Starts from the name alone: what the descendant was copied from is reported, not the
        // descendant.
        if (!o->template_name_.empty()) chain(nullptr, &o->template_name_);
        todo.insert(todo.end(), o->children_.begin(), o->children_.end());
    }
}

// Copies the objects and their own flags; of a component only its type and `enabled_`. `map` leads
// from each source object and component to its copy, and `pairs` lists the objects parent first,
// for the caller to finish the rest. Nothing is activated here.
Object& WorldImpl::copy_tree(const Object& src, Object* parent, std::unordered_map<const Handled*, Handled*>& map,
                             std::vector<std::pair<Object*, const Object*>>& pairs) {
    Object& dst = new_object(src.name_, parent, false);
    // Through set_tag, because new_object has already indexed the copy under its initial tag.
    if (dst.tag_ != src.tag_) dst.set_tag(src.tag_);
    dst.layer_ = src.layer_;
    dst.active_self_ = src.active_self_;
    dst.local_position_ = src.local_position_;
    dst.local_rotation_ = src.local_rotation_;
    dst.local_scale_ = src.local_scale_;
    const Object* top = &src;
    while (top->parent_) top = top->parent_;
    // A copy of any part of a template bears the name of that template's root, while
    // `copied_from_` points to the exact part. A copy of a live object takes over the name that
    // one had.
    dst.template_name_ = src.is_template_ ? top->name_ : src.template_name_;
    if (src.is_template_) dst.copied_from_.set_handled(const_cast<Object*>(&src));
    map[&src] = &dst;
    for (const auto& c : src.components_) {
        Component& n = new_component(dst, *c->type_);
        n.enabled_ = c->enabled_;
        map[c.get()] = &n;
    }
    pairs.emplace_back(&dst, &src);
    for (Object* k : src.children_) copy_tree(*k, &dst, map, pairs);
    return dst;
}

}  // namespace ek

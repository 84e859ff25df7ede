/*
 * Turns a live object and its descendants into one JSON entry by recursion: an object writes its
 * own keys, then its components with their settable fields, then its children in the same form.
 * The root stays fixed for the whole walk, because a ref is spelled by whether its target lies
 * under it. Keys whose value equals the one tested for here, such as layer 0 or a scale of 1, are
 * left out, while the name and position are always written.
 */
#include "engine/workbench/object_entry.h"

#include "engine/core/world_impl.h"
#include "engine/data/fields.h"
#include "platform/physics.h"

namespace ek {

namespace {

class EntryWriter {
public:
    EntryWriter(const WorldImpl& w, const Object& root) : w_(w), root_(root) {}

    OrderedJson object(const Object& o) const {
        OrderedJson j = OrderedJson::object();
        j["name"] = o.name();
        if (o.tag() != "Untagged") j["tag"] = o.tag();
        if (o.layer() != 0) {
            const auto layer = static_cast<std::size_t>(o.layer());
            // An index past the end of the names falls back to the number: with three names, layer
            // 5 is written as 5.
            j["layer"] = layer < w_.layer_names.size() ? OrderedJson(w_.layer_names[layer]) : OrderedJson(o.layer());
        }
        if (!o.active_self()) j["active"] = false;
        const Vec3 p = o.local_position();
        j["position"] = OrderedJson::array({p.x, p.y, p.z});
        if (o.local_rotation() != 0.0f) j["rotation"] = rad_to_deg(o.local_rotation());
        if (const Vec2 s = o.local_scale(); s.x != 1.0f || s.y != 1.0f) j["scale"] = OrderedJson::array({s.x, s.y});
        OrderedJson comps = OrderedJson::array();
        for (const auto& c : WorldImpl::components(o)) comps.push_back(component(*c));
        if (!comps.empty()) j["components"] = std::move(comps);
        OrderedJson kids = OrderedJson::array();
        for (const Object* k : WorldImpl::children_of(o))
            if (!k->destroying()) kids.push_back(object(*k));
        if (!kids.empty()) j["children"] = std::move(kids);
        return j;
    }

private:
    OrderedJson component(const Component& c) const {
        OrderedJson j = OrderedJson::object();
        j["type"] = c.type().name;
        if (!c.enabled()) j["enabled"] = false;
        // Field access needs a mutable component; the cast allows it in this const walk, which
        // only reads the value.
        auto& self = const_cast<Component&>(c);
        for (const FieldInfo& f : c.type().fields)
            if (f.settable) j[f.name] = value(*f.type, f.access(self), &f);
        return j;
    }

    // Refs, calls, masks and lists are built here since they need the root, the layer names or
    // recursion. List elements pass no info, as that describes the field as a whole.
    OrderedJson value(const FieldType& t, void* v, const FieldInfo* info) const {
        switch (t.kind) {
        case FieldKind::ref: return ref_text(static_cast<const RefBase*>(v)->handled());
        case FieldKind::call: {
            const auto& call = *static_cast<const Call*>(v);
            const Handled* h = call.target.handled();
            if (!call.method || !h) return nullptr;
            // The component's type, so the call binds to the same one of several with the method.
            return OrderedJson{{"target", ref_text(h)}, {"method", call.method->name},
                        {"behaviour", static_cast<const Component*>(h)->type().name}};
        }
        case FieldKind::layer_mask: {
            OrderedJson names = OrderedJson::array();
            const std::uint32_t bits = static_cast<const LayerMask*>(v)->bits;
            for (std::size_t i = 0; i < w_.layer_names.size() && i < 32; ++i)
                if (bits & (1u << i)) names.push_back(w_.layer_names[i]);
            return names;
        }
        case FieldKind::list: {
            OrderedJson items = OrderedJson::array();
            for (std::size_t i = 0, n = t.size(v); i < n; ++i) items.push_back(value(*t.element, t.at(v, i), nullptr));
            return items;
        }
        default: return OrderedJson(dump_value(t, v, info));
        }
    }

    OrderedJson ref_text(const Handled* h) const {
        if (!h) return nullptr;
        const auto* c = dynamic_cast<const Component*>(h);
        const Object* o = c ? &c->object() : dynamic_cast<const Object*>(h);
        if (!o) return nullptr;
        // Tested before the climb, so a template's object keeps its "@" form even when the root is
        // above it.
        if (o->is_template()) return std::string("@").append(o->path());
        std::string inside;
        // Climbs from the target, putting each name in front: B under A under the root gives
        // "./A/B", the root itself ".". A climb that never meets the root falls through to the
        // scene path.
        for (const Object* a = o; a; a = WorldImpl::parent_of(*a)) {
            if (a == &root_) return inside.empty() ? "." : "." + inside;
            inside = "/" + a->name() + inside;
        }
        return o->path();
    }

    const WorldImpl& w_;
    const Object& root_;
};
}  // namespace

OrderedJson object_entry(const WorldImpl& w, const Object& root) { return EntryWriter(w, root).object(root); }

}  // namespace ek

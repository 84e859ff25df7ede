/*
 * Names a component by its type and its place among equal types, and finds it again by comparing
 * built names, so both directions follow one rule.
 */
#include "engine/workbench/object_paths.h"

#include "engine/core/world_impl.h"

namespace ek {

int index_of_type(const Object& o, const Component& c) {
    int before = 0;
    for (const auto& other : WorldImpl::components(o)) {
        // For BoxShape, Sprite, BoxShape, the last one stops with a count of 1.
        if (other.get() == &c) break;
        if (&other->type() == &c.type()) ++before;
    }
    return before;
}

std::string component_name(const Object& o, const Component& c) {
    const int before = index_of_type(o, c);
    return before == 0 ? c.type().name : c.type().name + "[" + std::to_string(before) + "]";
}

// "BoxShape[0]" finds nothing, since the first carries no index.
Component* component_named(const Object& o, std::string_view name) {
    for (const auto& c : WorldImpl::components(o))
        if (component_name(o, *c) == name) return c.get();
    return nullptr;
}

bool is_object_key(std::string_view key) {
    return key == "position" || key == "rotation" || key == "scale" || key == "active" || key == "tag" || key == "layer";
}

}  // namespace ek

#pragma once
// How the workbench names objects and components: "Soldier[1]" is the second object of
// that name among its siblings, "BoxShape[1]" the second component of that type on its
// object; the first of each goes by its name alone, as a data file's path names it.
#include <string>
#include <string_view>

namespace ek {

class Object;
class Component;

std::string component_name(const Object& o, const Component& c);
Component* component_named(const Object& o, std::string_view name);
// The place of a component among those of its type on its object: 1 for "BoxShape[1]".
int index_of_type(const Object& o, const Component& c);

// The object's own keys, besides its components' fields: what an entry writes before
// its components ("position" [x, y, z], "rotation" in degrees, "scale", "active",
// "tag", "layer" by name).
bool is_object_key(std::string_view key);

}  // namespace ek

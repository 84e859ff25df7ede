#pragma once
#include <nlohmann/json.hpp>

namespace ek {
class World;
// The state of the world as one JSON document: scene, clock, statics, settings and
// every object with its behaviours' described fields.
nlohmann::json state_dump(World& world);
}  // namespace ek

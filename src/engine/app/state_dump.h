#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace ek {
class World;
class Renderer;
// The state of the world as one JSON document: scene, clock, statics, settings and
// every object with its behaviours' described fields.
nlohmann::json state_dump(World& world);
// What the renderer's last picture cost (DrawStats: "blended", "opaque", "copies",
// "picture" and "output" as [w, h], "renders", "shown": the pictures a window showed, which
// a frame that would show the same one again does not add to; null without a renderer), the game clock
// ("time") and "place": where the scene object at `path` is drawn, [x, y] (null when there
// is none).
nlohmann::json drawing_report(World& world, Renderer* renderer, const std::string& path);
}  // namespace ek

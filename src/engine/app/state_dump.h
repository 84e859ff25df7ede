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
// a frame that would show the same one again does not add to; null without a renderer),
// the game clock ("time") and "place": where the scene object at `path` is drawn, [x, y]
// (null when there is none).
nlohmann::json drawing_report(World& world, Renderer* renderer, const std::string& path);
// What the last frame showed the player's fingers and eyes, on the 1920 x 1080 canvas:
// "buttons", each shown button that takes a finger now ({"name": its path or label, "box":
// [x, y, w, h], "does": what a press of it calls, its keys and what it holds, "usable":
// whether it takes a press now}), and
// "texts", each line shown ({"name", "text", "box", "height": the line's height as drawn,
// in canvas pixels}). The scene's UI and the engine's own screens alike.
nlohmann::json ui_report(World& world);
}  // namespace ek

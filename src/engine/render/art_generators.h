#pragma once
// The procedural generators behind frames written as {"generator": {"kind": ...}}.
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/render/art_picture.h"

namespace ek::art {

// Draws the frame a generator object describes; `drawn` holds the file's frames drawn
// as rows, by name, for parameters that take a picture. Faults throw ArtError.
ArtImage run_generator(const nlohmann::json& g, const Palette& pal,
                       const std::map<std::string, ArtImage, std::less<>>& drawn);

}  // namespace ek::art

#pragma once
// The game's pixel art, kept as text in data/art/NAME.json: a palette of one-character
// keys, frames drawn as rows of those characters, or frames computed by a small
// generator (backgrounds, tiles, buttons, panels). Every frame becomes the sprite
// "NAME/FRAME"; the frames of one file share one texture atlas.
//
// File shape:
//   {"pixels_per_unit": 16, "pivot": [0.5, 0],
//    "palette": {"k": "#1a1c2c", "r": "#c03030cc"},          // '.' is always transparent
//    "frames": {"idle_0": ["..kk..", ".krrk."],              // rows from the top
//               "far": {"generator": {"kind": "sky", ...}},  // computed
//               "big": {"rows": [...], "pivot": [0.5, 0.5], "pixels_per_unit": 32}}}
//
// Bad data never stops loading: each fault is logged (file, frame, row and column or
// parameter) and only that frame, palette entry or file is skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace ek {

class World;

struct ArtReport {
    int files = 0;    // files read
    int sprites = 0;  // sprites added
    int errors = 0;   // faults logged
};

// Reads every data_dir/art/*.json (in name order) into the world's sprite library.
ArtReport load_art(World& w, const std::string& data_dir);
// Reads one art file; its sprites are named after the file ("knight.json" -> "knight/...").
ArtReport load_art_file(World& w, const std::string& path);
// Loads the art of the world's data dir the first time it is called for that world.
// Anything that looks a sprite up by name calls this first.
void ensure_art_loaded(World& w);

// What frames decode and generators draw into.
using ArtImage = Picture;

}  // namespace ek

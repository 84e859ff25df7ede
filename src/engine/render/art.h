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
//
// Pixels are made when something first reads an atlas (a renderer, a screenshot): at
// load a file's frames are placed and named, and a generator whose parameters say its
// size ("width" and "height", or "size") runs only then. Its faults are logged then, and
// leave its frame clear; a world that nothing draws never runs it.
//
// Limits on the work a file can ask for. A frame past one is refused before its pixels
// are made where its size is known from the rows (a generator's after it has run, which
// its own parameter limits keep to one frame's worth):
//   - a frame is at most kMaxArtFrameSide pixels each way;
//   - one file's frames share an atlas of at most kMaxAtlasSide pixels each way;
//   - all the art a world loads holds at most kMaxArtPixels pixels (4 bytes each).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"

namespace ek {

class World;

inline constexpr int kMaxArtFrameSide = max_picture_side;
inline constexpr int kMaxAtlasSide = 8192;
inline constexpr std::int64_t kMaxArtPixels = std::int64_t{32} << 20;  // 128 MB of RGBA

struct ArtReport {
    int files = 0;    // files read
    int sprites = 0;  // sprites added
    int errors = 0;   // faults logged
    std::int64_t pixels = 0;  // atlas pixels made, counted against kMaxArtPixels
};

// Reads every data_dir/art/*.json (in name order) into the world's sprite library.
ArtReport load_art(World& w, const std::string& data_dir);
// Reads one art file; its sprites are named after the file ("knight.json" -> "knight/...").
// `so_far` carries the pixel count of the files already loaded into this world.
ArtReport load_art_file(World& w, const std::string& path, std::int64_t so_far = 0);
// Reads one art file again while the game runs: a file with any fault (a generator's
// included: its pixels are made at once) changes nothing and the old art stays. Otherwise
// its atlas is made anew in the same texture and its sprites are the new file's frames.
// `so_far`: the pixel count of the world's other art.
ArtReport reload_art_file(World& w, const std::string& path, std::int64_t so_far);
// The same from text in memory, as if it were the file NAME.json.
ArtReport load_art_text(World& w, const std::string& name, std::string_view text);
// Loads the art of the world's data dir the first time it is called for that world.
// Anything that looks a sprite up by name calls this first.
void ensure_art_loaded(World& w);

// What frames decode and generators draw into.
using ArtImage = Picture;

}  // namespace ek

#pragma once
// Data files saved while the game runs take effect in it, without a restart: the runner's
// folder watch (--watch) hands each saved file to reload_data_file, and tests call it the
// same way.
//
//   art/NAME.json        the atlas is made anew in its texture; its sprites are the new frames
//   animators/NAME.json  every controller of that name starts over on the new one
//   sounds.json          the bank and the output's sounds are replaced
//   templates/NAME.json  copies made from then on are of the new text; a scene that names
//                        the template (or a template that does) is reloaded
//   scenes/NAME.json     the loaded scene is built again, keeping what lives outside it
//                        (stored values, the score, the clock) and its cameras' places
//   build_order.json     doors, menus and the scene's place follow the new order
//
// A file is checked whole before anything changes: one with any fault keeps the old
// version running, and its faults (file, object, field) stay on the overlay until a save
// of it loads (DataFaults). When a file loads, the others whose last save did not are tried
// again: their fault may have been in this one. Every reload is an event of the dump:
// {"event":"reload","file":...,"ok":...}.
#include <string>
#include <vector>

#include "engine/core/world_impl.h"

namespace ek {

struct ReloadResult {
    bool ok = false;
    std::vector<std::string> errors;  // the file's faults as the log said them
    std::string hash;                 // of the file's bytes as it was read (data_hash.h)
};

// `file` is relative to the world's data folder ("art/knight.json"). Call it between
// frames: a scene may be built again.
ReloadResult reload_data_file(World& w, const std::string& file);

}  // namespace ek

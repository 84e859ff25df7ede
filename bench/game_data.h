#pragma once
// A benchmark's world reads the game's own data and keeps its log quiet. The benchmark
// programs are not told where the sources are: the data is found from this file's place.
#include <string>

#include "platform/log.h"
#include "platform/world.h"

inline void use_game_data(ek::World& w) {
    const std::string here = __FILE__;
    w.set_data_dir(here.substr(0, here.rfind('/')) + "/../data");
    w.log().set_echo(false);
}

#pragma once
// What the tests of this process reached of the game's data (every world a test fixture
// makes keeps count here), written out when the process ends for the check that every
// shipped file, template, scene, sprite, animator state and sound is reached by some test
// (tools/reach_check, which ctest runs after the suite).
#include "engine/core/reached.h"

namespace ek::test {

inline Reached& suite_reach() {
    static Reached r;
    return r;
}

}  // namespace ek::test

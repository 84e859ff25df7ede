#pragma once
// Turns the sound bank's descriptions into samples: mono floats in [-1, 1] at the bank's
// rate. The same description always gives the same samples (noise included).
#include <vector>

#include "engine/audio/sound_bank.h"

namespace ek {

// The whole effect, every layer in its place, ending when its last layer ends.
std::vector<float> synthesise(const SoundDef& sound, int rate);
// One pass of the loop, exactly its length in samples: played again from the start, it
// goes on without a seam (the fading ends of the last notes are already at its start).
std::vector<float> synthesise(const TuneDef& tune, int rate);

}  // namespace ek

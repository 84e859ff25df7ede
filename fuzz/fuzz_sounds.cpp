// sounds.json: the loader, then the synthesis of everything it accepts, which must come out
// the length the bank says, finite and within full scale.
#include <cmath>

#include "engine/audio/sound_bank.h"
#include "engine/audio/synth.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::Log log;
    log.set_echo(false);
    ek::SoundBank bank;
    if (!ek::parse_sound_bank(ek::fuzz::text_of(data, size), "sounds.json", bank, log)) return 0;
    auto check = [](const std::vector<float>& pcm) {
        for (float v : pcm)
            if (!(std::abs(v) <= 1.0f)) std::abort();
    };
    for (const ek::SoundDef& s : bank.sounds) {
        const std::vector<float> pcm = ek::synthesise(s, bank.rate);
        if (pcm.size() > static_cast<std::size_t>(ek::kMaxEffectSeconds * static_cast<float>(bank.rate)) + 1) std::abort();
        check(pcm);
    }
    for (const ek::TuneDef& t : bank.tunes) {
        const std::vector<float> pcm = ek::synthesise(t, bank.rate);
        if (pcm.size() != static_cast<std::size_t>(std::llround(t.seconds() * bank.rate))) std::abort();
        check(pcm);
    }
    return 0;
}

// Animation controller files: the loader, then the frame choice of every state it accepts.
#include <cmath>

#include "engine/anim/anim_def.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::Log log;
    log.set_echo(false);
    ek::AnimControllerDef def;
    if (!ek::parse_anim_controller(ek::fuzz::text_of(data, size), "animators/Fuzz.json", "Fuzz", def, log)) return 0;
    for (const ek::AnimStateDef& s : def.states) {
        for (double t : {0.0, 0.3, 1.0, 59.99, 1e6, 1e300}) {
            const int f = ek::anim_frame_index(s, t);
            if (f < 0 || (!s.frames.empty() && f >= static_cast<int>(s.frames.size()))) std::abort();
        }
        if (!std::isfinite(s.frame_rate) || !std::isfinite(s.length)) std::abort();  // the loader refuses these
    }
    if (def.initial_state < 0 || def.initial_state >= static_cast<int>(def.states.size())) std::abort();
    return 0;
}

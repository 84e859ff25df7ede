// Scene files, loaded as the game loads them (with the game's templates, animators and
// layers beside them), then played for a few frames.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::fuzz::register_types_once();
    const std::string& dir = ek::fuzz::scratch_data({"templates", "animators", "layers.json", "build_order.json"});
    ek::fuzz::write_file(dir + "/scenes/Fuzz.json", ek::fuzz::text_of(data, size));
    ek::fuzz::QuietWorld q(dir);
    if (q.world.load_scene_now("Fuzz"))
        for (int i = 0; i < 3; ++i) q.world.step_frame(1.0f / 60.0f);
    return 0;
}

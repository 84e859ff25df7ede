// The layers file, read by the world as it loads a scene that uses layers and physics.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::fuzz::register_types_once();
    const std::string& dir = ek::fuzz::scratch_data({"build_order.json"});
    static const bool scene = [&] {
        std::filesystem::copy_file(EK_SOURCE_DIR "/tests/data/scenes/PhysicsScene.json", dir + "/scenes/Physics.json",
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)scene;
    ek::fuzz::write_file(dir + "/layers.json", ek::fuzz::text_of(data, size));
    ek::fuzz::QuietWorld q(dir);
    if (q.world.load_scene_now("Physics"))
        for (int i = 0; i < 3; ++i) q.world.step_frame(1.0f / 60.0f);
    return 0;
}

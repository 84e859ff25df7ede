// Template files from the resource store: loaded by name, copied into a scene, played.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::fuzz::register_types_once();
    const std::string& dir = ek::fuzz::scratch_data({"animators", "layers.json", "build_order.json"});
    ek::fuzz::write_file(dir + "/templates/Fuzz.json", ek::fuzz::text_of(data, size));
    ek::fuzz::QuietWorld q(dir);
    if (ek::Ref<ek::Object> t = q.world.load_template("Fuzz")) {
        q.world.instantiate(*t, {1, 2});
        for (int i = 0; i < 3; ++i) q.world.step_frame(1.0f / 60.0f);
    }
    return 0;
}

// build_order.json, read at the start and saved again while the game runs: whatever it
// holds, the game starts at one of its scenes or says why not, a save of it is taken or
// refused, and the scene loaded by its place plays on.
#include "engine/data/reload.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::fuzz::register_types_once();
    const std::string& dir = ek::fuzz::scratch_data({"scenes", "templates", "animators", "art", "fonts", "layers.json",
                                                     "sounds.json"});
    // The first part is read at the start, the rest (after a line "----") saved later.
    std::string_view text = ek::fuzz::text_of(data, size);
    const std::size_t cut = std::min(text.find("\n----\n"), text.size());
    ek::fuzz::write_file(dir + "/build_order.json", text.substr(0, cut));
    ek::fuzz::QuietWorld q(dir);
    const std::vector<std::string> order = q.world.build_order();
    if (!order.empty() && q.world.load_scene_now(order.front())) q.world.step_frame(1.0f / 60.0f);
    if (cut < text.size()) {
        ek::fuzz::write_file(dir + "/build_order.json", text.substr(cut + 6));
        ek::reload_data_file(q.world, "build_order.json");
        q.world.load_scene(static_cast<int>(size % 4));  // a place that may not be there
        for (int i = 0; i < 2; ++i) q.world.step_frame(1.0f / 60.0f);
        if (q.world.active_scene_index() >= static_cast<int>(q.world.build_order().size())) std::abort();
    }
    return 0;
}

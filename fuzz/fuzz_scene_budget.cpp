// A scene and the stored templates it copies, in one input: the scene, then up to four
// templates (A, B, C, D), each after a line "----". However they copy each other, one load
// makes no more than its budget, and the game plays on after it.
#include "engine/data/fields.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::fuzz::register_types_once();
    const std::string& dir = ek::fuzz::scratch_data({"animators", "layers.json", "build_order.json"});
    std::string_view text = ek::fuzz::text_of(data, size);
    const char* files[] = {"/scenes/Fuzz.json", "/templates/A.json", "/templates/B.json", "/templates/C.json",
                           "/templates/D.json"};
    for (const char* f : files) {
        const std::size_t cut = std::min(text.find("\n----\n"), text.size());
        ek::fuzz::write_file(dir + f, text.substr(0, cut));
        text.remove_prefix(std::min(cut + 6, text.size()));
    }
    ek::fuzz::QuietWorld q(dir);
    ek::WorldImpl& w = ek::impl_of(q.world);
    if (q.world.load_scene_now("Fuzz")) {
        if (w.load_budget.objects > ek::kMaxLoadObjects || w.load_budget.components > ek::kMaxLoadComponents)
            std::abort();
        if (w.objects.size() > ek::kMaxLoadObjects) std::abort();  // the store's templates were made in this load
        for (int i = 0; i < 2; ++i) q.world.step_frame(1.0f / 60.0f);
    }
    return 0;
}

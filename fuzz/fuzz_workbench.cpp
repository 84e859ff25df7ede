// The workbench's typed values: the first three bytes pick an object of the training yard,
// one of its components and one of its fields, the rest is the text typed for it. A value
// the workbench refuses changes nothing; one it takes, the game plays on with.
#include "engine/workbench/workbench_model.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    ek::fuzz::register_types_once();
    const std::string& dir = ek::fuzz::scratch_data({"scenes", "templates", "animators", "art", "fonts", "layers.json",
                                                     "sounds.json", "build_order.json"});
    ek::fuzz::QuietWorld q(dir);
    if (!q.world.load_scene_now("Training")) return 0;
    q.world.step_frame(1.0f / 60.0f);
    ek::WorkbenchModel model(q.world);
    const auto tree = model.tree();
    if (tree.empty()) return 0;
    const std::string path = tree[data[0] % tree.size()].path;
    const auto components = model.components(path);
    if (components.empty()) return 0;
    const auto& component = components[data[1] % components.size()];
    const auto fields = model.fields(path, component.name);
    if (fields.empty()) return 0;
    const ek::FieldPath at{path, component.name, fields[data[2] % fields.size()].info->name};
    std::string before, after;
    model.get_field(at, before);
    const std::string error = model.set_field(at, std::string(ek::fuzz::text_of(data + 3, size - 3)));
    model.get_field(at, after);
    if (!error.empty() && after != before) std::abort();  // refused, yet changed
    for (int i = 0; i < 3; ++i) q.world.step_frame(1.0f / 60.0f);
    return 0;
}

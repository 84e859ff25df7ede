// Saves while the game runs, one after another: each part of the input (parts split by a
// line "----") is a save of one of the files its first byte picks, handed to the reload
// between frames of the training yard. A save that does not load changes nothing; one
// that loads leaves a scene within the load's budget; the game plays on after each.
#include <array>
#include <map>

#include "engine/data/fields.h"
#include "engine/data/reload.h"
#include "fuzz_support.h"

namespace {
const std::array<const char*, 8> kFiles = {"scenes/Training.json", "templates/Knight.json", "templates/Hud.json",
                                           "art/ground.json",      "animators/knight.json", "sounds.json",
                                           "build_order.json",     "layers.json"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ek::fuzz::register_types_once();
    const std::string& dir = ek::fuzz::scratch_data({"scenes", "templates", "animators", "art", "fonts", "layers.json",
                                                     "sounds.json", "build_order.json"});
    // Every run starts from the game's own files.
    static const std::map<std::string, std::string> originals = [&] {
        std::map<std::string, std::string> m;
        for (const char* f : kFiles) {
            std::ifstream in(dir + "/" + f, std::ios::binary);
            m[f] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return m;
    }();
    for (const auto& [file, text] : originals) ek::fuzz::write_file(dir + "/" + file, text);

    ek::fuzz::QuietWorld q(dir);
    if (!q.world.load_scene_now("Training")) return 0;
    q.world.step_frame(1.0f / 60.0f);
    std::string_view rest = ek::fuzz::text_of(data, size);
    for (int saves = 0; !rest.empty() && saves < 4; ++saves) {
        const std::string file = kFiles[static_cast<unsigned char>(rest[0]) % kFiles.size()];
        rest.remove_prefix(1);
        const std::size_t cut = std::min(rest.find("\n----\n"), rest.size());
        ek::fuzz::write_file(dir + "/" + file, rest.substr(0, cut));
        rest.remove_prefix(std::min(cut + 6, rest.size()));
        const std::size_t before = q.world.object_count();
        const ek::ReloadResult r = ek::reload_data_file(q.world, file);
        if (!r.ok && q.world.object_count() != before) std::abort();  // a refused save changed the scene
        if (q.world.object_count() > ek::kMaxLoadObjects) std::abort();
        for (int i = 0; i < 2; ++i) q.world.step_frame(1.0f / 60.0f);
    }
    return 0;
}

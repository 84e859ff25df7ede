/*
 * Decides whether a name written in data refers to something the world has, and words the fault
 * when it does not. field_name_fault unpacks a field into its strings and passes them to
 * name_fault, which looks each one up by kind. Sprites, sorting layers and sounds are asked of the
 * engine's tables, while controllers, scenes and templates are matched to files on disk. After a
 * miss, known_names supplies the candidates for the suggestion.
 */
#include "engine/data/name_check.h"

#include <algorithm>
#include <filesystem>

#include "engine/audio/audio_system.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/names.h"
#include "engine/data/json_read.h"
#include "engine/render/draw_list.h"
#include "platform/graphics.h"

namespace ek {

namespace {
// The stems of the .json files of a folder of the data.
std::vector<std::string> files_in(const WorldImpl& w, const char* folder) {
    // With the error code passed in, a folder that is missing or cannot be opened gives an empty
    // list instead of an exception.
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(w.data_dir + "/" + folder, ec))
        if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
    return out;
}

bool file_exists(const WorldImpl& w, const char* folder, std::string_view name) {
    std::error_code ec;
    // valid_name runs first because the name becomes part of a path: it admits only letters,
    // digits, '_' and '-', so "../x" is refused before the disk is asked.
    return w.valid_name(name) &&
           std::filesystem::is_regular_file(w.data_dir + "/" + folder + "/" + std::string(name) + ".json", ec);
}

const char* kind_word(NameKind kind) {
    switch (kind) {
    case NameKind::sprite: return "sprite";
    case NameKind::sorting_layer: return "sorting layer";
    case NameKind::controller: return "animation controller";
    case NameKind::sound: return "sound";
    case NameKind::scene: return "scene";
    case NameKind::template_: return "template";
    case NameKind::none: break;
    }
    return "name";
}
}  // namespace

std::vector<std::string> known_names(WorldImpl& w, NameKind kind) {
    switch (kind) {
    case NameKind::sprite: return textures(w.world).sprite_names();
    case NameKind::sorting_layer: return sorting_layer_names();
    case NameKind::controller: return files_in(w, "animators");
    case NameKind::sound: return w.system<AudioSystem>().bank().sound_names();
    case NameKind::scene: return w.scene_names();
    case NameKind::template_: return files_in(w, "templates");
    case NameKind::none: break;
    }
    return {};
}

std::string name_fault(WorldImpl& w, NameKind kind, std::string_view name) {
    // An empty name counts as no reference, so it passes for each kind.
    if (kind == NameKind::none || name.empty()) return {};
    bool known = false;
    switch (kind) {
    case NameKind::sprite: known = textures(w.world).sprite(name) != nullptr; break;
    case NameKind::sorting_layer: {
        const auto& layers = sorting_layer_names();
        known = std::find(layers.begin(), layers.end(), name) != layers.end();
        break;
    }
    case NameKind::controller: known = file_exists(w, "animators", name); break;
    case NameKind::sound: known = w.system<AudioSystem>().bank().sound(name) >= 0; break;
    case NameKind::scene: known = w.has_scene(name); break;
    // Looks only at files under templates/; a scene's own inline templates are not searched.
    case NameKind::template_: known = file_exists(w, "templates", name); break;
    case NameKind::none: break;
    }
    if (known) return {};
    // The full list of names, which may mean reading a folder, is gathered only here, after a
    // miss.
    return std::string("no ") + kind_word(kind) + " '" + printable(name) + "'" + did_you_mean(name, known_names(w, kind));
}

// `value` must point to storage of the type `f.type` describes, since the casts below rely on it.
std::string field_name_fault(WorldImpl& w, const FieldInfo& f, const void* value) {
    if (f.names == NameKind::none) return {};
    const FieldType& t = *f.type;
    if (t.kind == FieldKind::string) return name_fault(w, f.names, *static_cast<const std::string*>(value));
    if (t.kind != FieldKind::list || t.element->kind != FieldKind::string) return {};
    // `at` is handed a non-const pointer, but the items are only read here.
    void* list = const_cast<void*>(value);
    // Stops at the first bad item, counted from 0: in ["", "swng"] the empty one passes and an
    // unknown "swng" is reported as "item 1: ...".
    for (std::size_t i = 0; i < t.size(value); ++i)
        if (std::string e = name_fault(w, f.names, *static_cast<const std::string*>(t.at(list, i))); !e.empty())
            return "item " + std::to_string(i) + ": " + e;
    return {};
}

}  // namespace ek

/*
 * Holds the fixed table of sorting layers and looks a layer's name up in it by exact match.
 */
#include "engine/render/draw_list.h"

namespace ek {

const std::vector<std::string>& sorting_layer_names() {
    static const std::vector<std::string> layers = {"Background", "Default", "Characters", "Foreground", "Effects"};
    return layers;
}

int sorting_layer_index(std::string_view name) {
    const std::vector<std::string>& layers = sorting_layer_names();
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == name) return static_cast<int>(i);
    // The index of "Default": it must follow that entry.
    return 1;
}

}  // namespace ek

/*
 * Looks a sorting layer's name up in a fixed table whose order is the index.
 */
#include "engine/render/draw_list.h"

namespace ek {

int sorting_layer_index(std::string_view name) {
    static constexpr std::string_view layers[] = {"Background", "Default", "Characters", "Foreground", "Effects"};
    for (int i = 0; i < 5; ++i)
        if (layers[i] == name) return i;
    return 1;
}

}  // namespace ek

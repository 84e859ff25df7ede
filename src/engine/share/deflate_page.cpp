#include "engine/share/deflate.h"

namespace ek {

// The page packs and unpacks a link with the browser's own streams before the game sees it.
bool deflate_bytes(std::string_view, std::string&, std::string& error) {
    error = "in the browser the page makes a run's link";
    return false;
}

bool inflate_bytes(std::string_view, std::size_t, std::string&, std::string& error) {
    error = "in the browser a link is opened as the page's own address (#run=...)";
    return false;
}

}  // namespace ek

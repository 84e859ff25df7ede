#pragma once
// The names data uses (sprites, scenes, templates, layers...) looked up among the known
// ones: a name that names nothing is told with the nearest known names, so that a slip of
// the hand ("background/farr") is seen at once for what it is.
#include <string>
#include <string_view>
#include <vector>

namespace ek {

// The known names nearest to `name` (at most three, the nearest first), close enough to
// be a slip of the hand: a few letters swapped, dropped or added.
std::vector<std::string> nearest_names(std::string_view name, const std::vector<std::string>& known);
// " (did you mean 'background/far'?)", " (did you mean 'a' or 'b'?)", or "" when none is near.
std::string did_you_mean(std::string_view name, const std::vector<std::string>& known);

}  // namespace ek

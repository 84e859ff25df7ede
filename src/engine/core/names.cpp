#include "engine/core/names.h"

#include <algorithm>
#include <cctype>

namespace ek {

namespace {
// Edits (a letter added, dropped, changed, or two side by side swapped) from a to b, with
// a change of case alone counting half: "soldier" is nearer "Soldier" than "solder" is.
// Counted in halves.
std::size_t distance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::size_t> prev2(m + 1), prev(m + 1), cur(m + 1);
    for (std::size_t j = 0; j <= m; ++j) prev[j] = 2 * j;
    for (std::size_t i = 1; i <= n; ++i) {
        cur[0] = 2 * i;
        for (std::size_t j = 1; j <= m; ++j) {
            const char x = a[i - 1], y = b[j - 1];
            const std::size_t change =
                x == y ? 0 : (std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)) ? 1 : 2);
            cur[j] = std::min({prev[j] + 2, cur[j - 1] + 2, prev[j - 1] + change});
            if (i > 1 && j > 1 && x == b[j - 2] && a[i - 2] == y) cur[j] = std::min(cur[j], prev2[j - 2] + 2);
        }
        std::swap(prev2, prev);
        std::swap(prev, cur);
    }
    return prev[m];
}
}  // namespace

std::vector<std::string> nearest_names(std::string_view name, const std::vector<std::string>& known) {
    // About a third of the name may be wrong, and at least two letters of a short one.
    const std::size_t limit = 2 * std::max<std::size_t>(2, name.size() / 3);
    std::vector<std::pair<std::size_t, const std::string*>> near;
    for (const std::string& k : known) {
        if (k == name) continue;
        if (std::size_t d = distance(name, k); d <= limit) near.emplace_back(d, &k);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> out;
    for (const auto& [d, k] : near) {
        // The nearest only (or as near but for the case): a name one slip away is not
        // lost among names three slips away.
        if (out.size() == 3 || d > near.front().first + 1) break;
        if (std::find(out.begin(), out.end(), *k) == out.end()) out.push_back(*k);
    }
    return out;
}

std::string did_you_mean(std::string_view name, const std::vector<std::string>& known) {
    const std::vector<std::string> near = nearest_names(name, known);
    if (near.empty()) return {};
    std::string out = " (did you mean ";
    for (std::size_t i = 0; i < near.size(); ++i) {
        if (i > 0) out += i + 1 == near.size() ? " or " : ", ";
        out += "'" + near[i] + "'";
    }
    return out + "?)";
}

}  // namespace ek

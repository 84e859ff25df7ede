/*
 * Keeps the number of banked rises in the settings store, where RiseAgain, whose key has the same
 * default, reads and spends it. At start, points left by an older game are turned into a rise;
 * after that each Grant adds one. Both paths clamp, flush, then redraw the label from the stored
 * number, so no second copy of the count can drift from it.
 */
#include "ads/ad_reward.h"

#include <algorithm>

#include "platform/settings.h"
#include "platform/world.h"

namespace {
// Where an older game banked points for the next start; what was waiting there is a rise now.
constexpr const char* kBankedPointsKey = "AdReward";
}  // namespace

void AdReward::on_start() {
    ek::Settings& s = world().settings();
    if (s.has(kBankedPointsKey)) {
        // However many points waited, they make one rise: 250 points with no rise banked store 1,
        // and with `most` at 1 and one already banked, clamp(2, 0, 1) leaves 1.
        if (s.get_int(kBankedPointsKey, 0) > 0) s.set_int(risesKey, std::clamp(s.get_int(risesKey, 0) + 1, 0, most));
        // Removed even when it held zero or less, so the conversion happens only once.
        s.remove(kBankedPointsKey);
        s.flush();
    }
    Show();
}

void AdReward::Grant() {
    ek::Settings& s = world().settings();
    s.set_int(risesKey, std::clamp(s.get_int(risesKey, 0) + 1, 0, most));
    s.flush();
    Show();
}

void AdReward::Show() {
    if (world().settings().get_int(risesKey, 0) > 0) label->set_text("A rise waits for your fall");
    else label->set_text("Each ad: a rise for a fall");
}

void AdReward::describe(ek::Describe<AdReward>& d) {
    d.about(
         "What an ad watched in the menu gives: a rise again banked for the next fall (never points), and a line that "
         "says what waits")
        .field(EK_MEMBER(label))
        .help("the line beside the button that says what is banked")
        .field(EK_MEMBER(most))
        .help("the most rises that may be banked", "rises")
        .field(EK_MEMBER(risesKey))
        .help("the settings key the banked rises are kept under")
        .method(EK_MEMBER(Grant));
}

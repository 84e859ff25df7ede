/*
 * Keeps a capped balance in the settings store and moves it into the score on a claim. The stored
 * number is the only record of it. Grant and Claim change it, flush, then call Show, which reads
 * it again.
 */
#include "ads/ad_reward.h"

#include <algorithm>

#include "flow/score_manager.h"
#include "platform/settings.h"
#include "platform/world.h"

void AdReward::on_start() { Show(); }

void AdReward::Grant() {
    ek::Settings& s = world().settings();
    // The cap applies to the sum: with the defaults, 90 + 25 is stored as 100.
    s.set_int(rewardKey, std::min(most, s.get_int(rewardKey, 0) + points));
    s.flush();
    Show();
}

void AdReward::Claim() {
    ek::Settings& s = world().settings();
    // A negative stored value adds nothing rather than lowering the score.
    ScoreManager::score += std::max(0, s.get_int(rewardKey, 0));
    // With the key gone, a second claim reads 0.
    s.remove(rewardKey);
    s.flush();
    Show();
}

void AdReward::Show() {
    const int banked = world().settings().get_int(rewardKey, 0);
    if (banked <= 0) label->set_text("Each ad: +" + std::to_string(points) + " for your next game");
    else if (banked >= most) label->set_text("+" + std::to_string(banked) + " waiting (the most)");
    else label->set_text("+" + std::to_string(banked) + " waiting for your next game");
}

void AdReward::describe(ek::Describe<AdReward>& d) {
    d.field(EK_MEMBER(label))
        .field(EK_MEMBER(points))
        .field(EK_MEMBER(most))
        .field(EK_MEMBER(rewardKey))
        .method(EK_MEMBER(Grant))
        .method(EK_MEMBER(Claim));
}

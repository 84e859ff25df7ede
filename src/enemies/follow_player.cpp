/*
 * Copies the knight's x to this object in each frame, held between two bounds, and leaves y and z
 * as they are.
 */
#include "enemies/follow_player.h"

#include <algorithm>

using namespace ek;

void FollowPlayer::on_frame() {
    // A knight gone (the level over) leaves the points where he was last.
    if (!player) return;
    Vec3 p = object().position();
    // std::clamp needs its low bound first, so min and max sort the two: minX 8 and maxX -8 still
    // hold an x of 11 at 8.
    p.x = std::clamp(player->position().x, std::min(minX, maxX), std::max(minX, maxX));
    object().set_position(p);
}

void FollowPlayer::describe(Describe<FollowPlayer>& d) {
    d.about("Keeps its object over the knight, within bounds: spawn points under it aim what falls around him")
        .field(EK_MEMBER(player))
        .help("the knight, whose x it follows")
        .field(EK_MEMBER(minX))
        .help("the leftmost x it goes to, so what falls from its children lands on the floor", "units")
        .field(EK_MEMBER(maxX))
        .help("the rightmost x it goes to", "units");
}

// What the code player judges of a walk: whether it takes the knight into something that
// falls where he goes, or that runs along the ground at him.
#include <gtest/gtest.h>

#include "autoplay/sight.h"

namespace ek::test {
namespace {

TEST(Sight, AWalkMeetsWhatFallsOrRunsWhereAndWhenItIsThere) {
    struct Case {
        const char* what;
        float from, to;              // the knight's walk, at 5 units a second
        float x, start, end, moves;  // the danger, as walks_into takes it
        bool meets;
    };
    // Reach 1 throughout; a charge sets off 0.5 s from now and runs 0.6 s at 8 units a
    // second to the left, from x 4, so it stops at -0.8.
    const Case cases[] = {
        {"standing under what falls", 0, 0, 0.5f, 0.2f, 0.6f, 0, true},
        {"walked out from under it in time", 0, -2, 0.5f, 0.5f, 0.9f, 0, false},
        {"walking under it as it comes down", -3, 3, 0, 0.5f, 0.7f, 0, true},
        {"past it before it comes down", -3, 3, 0, 1.5f, 1.6f, 0, false},
        {"standing where the charge ends", 0, 0, 4, 0.5f, 1.1f, -8, true},
        {"beyond where the charge ends", -2, -2, 4, 0.5f, 1.1f, -8, false},
        {"outrunning it from in its lane", 1, -8, 4, 0.5f, 1.1f, -8, false},
        {"running to meet it", 0, 8, 4, 0.5f, 1.1f, -8, true},
        {"slipped past it before it sets off", 3, 7, 4, 0.5f, 1.1f, -8, false},
        {"still passing it as it sets off", 1, 8, 4, 0.5f, 1.1f, -8, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walks_into(c.from, c.to, 5, c.x, 1, c.start, c.end, c.moves), c.meets) << c.what;
}

}  // namespace
}  // namespace ek::test

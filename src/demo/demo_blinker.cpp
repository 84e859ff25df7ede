/*
 * Adds up frame time and flips the target's own active flag when the sum reaches `period`.
 */
#include "demo/demo_blinker.h"

#include "platform/world.h"

using namespace ek;

void DemoBlinker::on_frame() {
    since += world().delta_time();
    if (since >= period) {
        // The overshoot is dropped: with 0.25 and frames of 0.1 it switches every 0.3 seconds.
        since = 0;
        target->set_active(!target->active_self());
    }
}

void DemoBlinker::describe(Describe<DemoBlinker>& d) {
    d.about("A prop of the demo scene: switches an object off and on")
        .field(EK_MEMBER(target))
        .help("the object it switches")
        .field(EK_MEMBER(period))
        .help("the time between two switches", "s")
        .state(EK_MEMBER(since));
}

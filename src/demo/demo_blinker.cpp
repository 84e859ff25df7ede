/*
 * Adds up frame time and flips the target's active flag when the sum reaches the period.
 */
#include "demo/demo_blinker.h"

#include "platform/world.h"

using namespace ek;

void DemoBlinker::on_frame() {
    since += world().delta_time();
    if (since >= period) {
        // Time beyond the period is dropped: 0.3 against 0.25 restarts at 0, not 0.05.
        since = 0;
        target->set_active(!target->active_self());
    }
}

void DemoBlinker::describe(Describe<DemoBlinker>& d) {
    d.field(EK_MEMBER(target)).field(EK_MEMBER(period)).state(EK_MEMBER(since));
}

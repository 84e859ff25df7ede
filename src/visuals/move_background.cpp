/*
 * Moves its object by speed in each frame and sends it back once x has fallen to PontoDeDestino or
 * below, a test that suits a scroll to the left.
 */
#include "visuals/move_background.h"

#include "platform/log.h"
#include "platform/world.h"

using namespace ek;

void MoveBackground::on_frame() {
    Vec3 p = object().position();
    x = p.x + speed * world().delta_time();
    object().set_position({x, p.y, p.z});
    if (x <= PontoDeDestino) {
        world().log().info("hhhh");
        // The overshoot is dropped: with a destination of -10, stopping at -10.2 or at -10 leads
        // to the same start.
        x = PontoOriginal;
        object().set_position({x, p.y, p.z});
    }
}

void MoveBackground::describe(Describe<MoveBackground>& d) {
    d.about("Scrolls its object sideways and puts it back at its start past a point: a layer that wraps (the clouds)")
        .field(EK_MEMBER(speed))
        .help("how fast it scrolls; negative to the left", "units/s")
        .state(EK_MEMBER(x))
        .field(EK_MEMBER(PontoDeDestino))
        .help("the x at or past which it jumps back", "units")
        .field(EK_MEMBER(PontoOriginal))
        .help("the x it jumps back to", "units");
}

/*
 * Moves the object along x by speed times the frame's delta time, leaving y and z alone, and
 * returns it to PontoOriginal when it reaches PontoDeDestino.
 */
#include "visuals/move_background.h"

#include "platform/log.h"
#include "platform/world.h"

using namespace ek;

void MoveBackground::on_frame() {
    Vec3 p = object().position();
    x = p.x + speed * world().delta_time();
    object().set_position({x, p.y, p.z});
    // The test suits leftward travel; any overshoot is dropped, as x restarts exactly at
    // PontoOriginal.
    if (x <= PontoDeDestino) {
        world().log().info("hhhh");
        x = PontoOriginal;
        object().set_position({x, p.y, p.z});
    }
}

void MoveBackground::describe(Describe<MoveBackground>& d) {
    d.field(EK_MEMBER(speed)).state(EK_MEMBER(x)).field(EK_MEMBER(PontoDeDestino)).field(EK_MEMBER(PontoOriginal));
}

/*
 * Sets the time scale again in every frame, so a clock stopped elsewhere runs again without anyone
 * having to restart it.
 */
#include "flow/menu_clock.h"

#include "platform/ad_service.h"
#include "platform/world.h"

void MenuClock::on_frame() { world().set_time_scale(ek::ads(world()).showing() ? 0.0f : 1.0f); }

void MenuClock::describe(ek::Describe<MenuClock>& d) {
    d.about("Keeps the main menu's clock running, which a game left paused or ended would have stopped");
}

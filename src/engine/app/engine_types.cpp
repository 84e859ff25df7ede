// Every component type the engine itself provides, registered once at start-up.
#include "engine/anim/anim_system.h"
#include "engine/app/runner.h"
#include "engine/render/sprites.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics_system.h"
#include "platform/ui.h"

namespace ek {

void register_engine_types() {
    static bool done = false;
    if (done) return;
    done = true;
    register_render_types();
    register_anim_types();
    register_particle_types();
    register_physics_types();
    register_ui_types();
}

}  // namespace ek

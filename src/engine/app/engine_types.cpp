// Every component type the engine itself provides, registered once at start-up.
#include "engine/app/runner.h"
#include "engine/demo/demo_behaviours.h"

namespace ek {

void register_engine_types() {
    static bool done = false;
    if (done) return;
    done = true;
    register_demo_types();
}

}  // namespace ek

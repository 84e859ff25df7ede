// A method bound in data, called on its target.
#include "engine/core/world_impl.h"

namespace ek {

void Call::operator()() const {
    if (!method) throw BrokenRef("missing the method of a call");
    Component* c = target.get();
    if (!c) throw BrokenRef("missing the target of '" + method->name + "'");
    // A button pressed in a scene's first frame comes before the frame's set-ups: the
    // behaviour it calls gets its own first.
    if (c->type().is_behaviour) {
        auto& b = static_cast<Behaviour&>(*c);
        if (!b.started() && b.active_and_enabled()) impl_of(c->world()).ensure_started(b);
    }
    method->call(*c);
}

}  // namespace ek

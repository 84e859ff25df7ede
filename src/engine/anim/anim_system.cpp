/*
 * Loads each named controller once and steps the enabled AnimControllers of a world. controller()
 * hands out a pointer to a definition owned by defs_, which components hold on to, so replace()
 * writes new content into the same object and then makes the affected components start over.
 * animate() calls ensure() before update(), so a changed name takes effect before time moves.
 */
#include "engine/anim/anim_system.h"

#include <algorithm>

#include "engine/data/data_faults.h"
#include "engine/data/name_check.h"
#include "platform/animator.h"
#include "platform/object.h"

namespace ek {

const AnimControllerDef* AnimSystem::controller(const std::string& name) {
    // Finds stored nulls too, so a failed name is neither read nor logged again.
    if (auto it = defs_.find(name); it != defs_.end()) return it->second.get();
    std::unique_ptr<AnimControllerDef> def;
    if (!w_.valid_name(name)) {
        w_.log.error("not an animation controller name: '" + name + "'");
    } else {
        def = std::make_unique<AnimControllerDef>();
        read_data_file(w_, "animators/" + name + ".json", [&] {
            if (!load_anim_controller(w_.data_dir, name, *def, w_.log)) def.reset();
            else check_frames(*def);
        });
    }
    return defs_.emplace(name, std::move(def)).first->second.get();
}

void AnimSystem::check_frames(const AnimControllerDef& def, bool again) {
    for (const AnimStateDef& s : def.states)
        for (const std::string& frame : s.frames)
            if (std::string e = name_fault(w_, NameKind::sprite, frame); !e.empty() && (first_report("sprite:" + frame) || again))
                w_.log.error(w_.data_dir + "/animators/" + def.name + ".json: state '" + s.name + "': frames: " + e);
}

void AnimSystem::replace(const std::string& name, AnimControllerDef def) {
    // In place: controllers that are switched off, and templates still to be copied, hold it.
    auto& slot = defs_[name];
    if (slot) *slot = std::move(def);
    else slot = std::make_unique<AnimControllerDef>(std::move(def));
    for (const auto& o : w_.objects)
        for (const auto& c : WorldImpl::components(*o)) {
            auto* found = dynamic_cast<AnimController*>(c.get());
            // controller is the wanted name, bound_ the one last looked up; they can differ until
            // the next ensure().
            if (!found || (found->controller != name && found->bound_ != name)) continue;
            AnimController& a = *found;
            a.looked_up_ = false;
            // The name is still the same, so without this ensure() would keep the calls bound for
            // the old events. A component that is switched off gets there through on_enable().
            a.events_for_.clear();
            if (a.active_and_enabled()) a.ensure();
        }
}

void AnimSystem::add(AnimController& c) { live_.add(c); }
void AnimSystem::remove(AnimController& c) { live_.remove(c); }

void AnimSystem::animate(float dt) {
    // Controllers enabled during the pass start at the next one.
    live_.each([dt](AnimController& c) {
        if (c.ensure()) c.update(dt);
    });
}

void register_anim_types() { Registry::types().add<AnimController>(); }

}  // namespace ek

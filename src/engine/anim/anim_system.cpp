#include "engine/anim/anim_system.h"

#include <algorithm>

#include "platform/animator.h"

namespace ek {

const AnimControllerDef* AnimSystem::controller(const std::string& name) {
    if (auto it = defs_.find(name); it != defs_.end()) return it->second.get();
    std::unique_ptr<AnimControllerDef> def;
    if (!w_.valid_name(name)) {
        w_.log.error("not an animation controller name: '" + name + "'");
    } else {
        def = std::make_unique<AnimControllerDef>();
        if (!load_anim_controller(w_.data_dir, name, *def, w_.log)) def.reset();
    }
    return defs_.emplace(name, std::move(def)).first->second.get();
}

void AnimSystem::add(AnimController& c) {
    c.slot_ = live_.size();
    live_.push_back(&c);
}

void AnimSystem::remove(AnimController& c) {
    if (c.slot_ < live_.size() && live_[c.slot_] == &c) {
        live_[c.slot_] = nullptr;
        holes_ = true;
    }
    c.slot_ = static_cast<std::size_t>(-1);
}

void AnimSystem::animate(float dt) {
    // Controllers enabled during the pass start at the next one.
    const std::size_t n = live_.size();
    for (std::size_t i = 0; i < n; ++i) {
        AnimController* c = live_[i];
        if (c && c->ensure()) c->update(dt);
    }
    if (!holes_) return;
    holes_ = false;
    std::size_t out = 0;
    for (AnimController* c : live_) {
        if (!c) continue;
        c->slot_ = out;
        live_[out++] = c;
    }
    live_.resize(out);
}

void register_anim_types() { Registry::types().add<AnimController>("AnimController"); }

}  // namespace ek

#pragma once
// The knight's stored health back to full: both keys removed, then 100 under each, so the
// next level's knight reads 100.
#include "platform/settings.h"
#include "platform/world.h"

inline void store_full_health(ek::World& w) {
    ek::Settings& s = w.settings();
    s.remove("PlayerHealth");
    s.remove("HealthSlider");
    s.set_float("PlayerHealth", 100);
    s.set_float("HealthSlider", 100);
}

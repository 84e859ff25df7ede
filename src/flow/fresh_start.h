#pragma once
// What a fresh start stores: the knight's health back to full (both keys removed, then 100
// under each, so the next level's knight reads 100), and for a new game the score at 0.
// Written before the load is asked for.
#include "flow/score_manager.h"
#include "platform/settings.h"
#include "platform/world.h"

inline void store_full_health(ek::World& w) {
    ek::Settings& s = w.settings();
    s.remove("PlayerHealth");
    s.remove("HealthSlider");
    s.set_float("PlayerHealth", 100);
    s.set_float("HealthSlider", 100);
}

inline void fresh_game(ek::World& w) {
    ScoreManager::score = 0;
    store_full_health(w);
}

#pragma once
// The boss level's rain: after a wave timer a volley of a random size falls one fireball
// at a time from random spawn points, up to a cap, once after the start and again after
// each restart. It also switches the physics of `player` back on a little later.
#include <vector>

#include "platform/behaviour.h"

class FireBallSpawnner : public ek::Behaviour {
    EK_TYPE(FireBallSpawnner);
    ek::Ref<ek::Object> fireball;
    std::vector<ek::Ref<ek::Object>> FireballSpawners;
    int minNumberOfFireballsPerWave = 3;
    int maxNumberOfFireballsPerWave = 6;  // included
    float timeBetweenWaves = 5;
    float timeBetweenFireballs = 1;
    ek::Ref<ek::Object> player;  // whose box collider and body simulation are switched
    int maxNumberOfFireballsToSpawn = 2;

    // Starts the rain afresh: the count back to 0, a new volley at once, and nothing of
    // the old rain left pending.
    void RestartSpawning();
    // Ends the rain for good: no volley falls any more (the boss is beaten).
    void StopSpawning();

    void on_start() override;
    void on_frame() override;
    void on_late_step() override;

private:
    ek::Routine EnablePlayerRigidbody();

    int fireballsSpawned = 0;
    int numberOfFireballsToSpawn = 0;
    float waveTimer = 0;      // runs on below 0
    float fireballTimer = 0;  // runs on below 0
    float delaydrop = 2;
    bool isSpawningEnabled = true;  // StopSpawning clears it
    bool shouldRestartSpawning = false;
};

#pragma once
// The wave spawner of a wave level: waves of soldiers (foot soldiers, and the kinds
// waveEnemies adds) from two sides, arrows before each soldier in every other wave, and
// the exit door once the last wave is cleared.
#include <vector>

#include "platform/behaviour.h"
#include "platform/describe.h"

class ActiveAgent : public ek::Behaviour {
    EK_TYPE(ActiveAgent);
    ek::Ref<ek::Object> enemyPrefab;
    // The templates each wave sends in turn, wave by wave from the level's first (the
    // third soldier of a wave of ["@Soldier", "@Charger"] is a soldier again); a wave past
    // the list, or with none, sends enemyPrefab.
    std::vector<std::vector<ek::Ref<ek::Object>>> waveEnemies;
    ek::Ref<ek::Object> Warpdoor;
    ek::Ref<ek::Object> spawnPoint1;  // the 1st, 3rd, 5th ... soldier of a wave
    ek::Ref<ek::Object> spawnPoint2;  // the 2nd, 4th, 6th ...
    std::vector<ek::Ref<ek::Object>> arrowSpawners;
    ek::Ref<ek::Object> arrowPrefab;
    int numberOfArrowsPerWave = 3;  // grows by one after every soldier, in every wave
    int numberOfEnemies = 10;       // grows by one at each new wave
    float spawnDelay = 1;
    float waveDelay = 5;
    int numberOfWaves = 3;  // the wave number of the last wave
    int enemyDamageIncreasePerWave = 1;
    float enemySpeedIncreasePerWave = 0.1f;
    int currentWave = 0;

    void on_start() override;
    void on_frame() override;

    // Its course through the level: {"wave": the level's wave from 1, "pause": seconds
    // left before that wave's soldiers, "done": 1 once the door is open}. A spawner handed
    // one before it starts begins that wave whole, with the counts it had then.
    ek::Progress WaveProgress() const;
    void ResumeWave(const ek::Progress& p);
    // The scene's currentWave: the level's first wave.
    int FirstWave() const { return resumed || started() ? firstWave : currentWave; }
    // Seconds before the soldiers of the wave in progress come (0 once they do).
    float PauseLeft() const;

private:
    ek::Routine SpawnEnemies();
    // The template of the wave's i-th soldier (from 0).
    const ek::Ref<ek::Object>& EnemyFor(int i) const;
    // The soldiers this spawner made that are still about (its tag is their mark).
    int EnemiesLeft() const;
    // At load: what the sword, the count and the code player need of enemyPrefab.
    static void CheckPrefab(ek::Component& c, ek::BindContext& ctx);

    int enemiesRemaining = 0;  // set at each new wave; nothing reads it
    bool isSpawning = false;
    bool playerIsDead = false;  // nothing sets it
    int waveNumber = 0;         // the routine's count of waves, from 1
    int firstWave = 0;
    double pauseEnds = -1;      // game time the pause before the next wave ends (-1: none)
    bool resumed = false;
    bool finished = false;      // the last wave is over and the door open
};

// A wave level saved while it is played goes on in the wave it was in, and the workbench
// starts it at any wave: the spawner's counts are those the waves before would have left.
#include <gtest/gtest.h>

#include "enemies/active_agent.h"
#include "enemies/enemy_behavior.h"
#include "engine/data/reload.h"
#include "engine/workbench/workbench_model.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "support/data_copy.h"

namespace ek::test {
namespace {

constexpr float kProgressDt = 0.05f;

struct SpawnerCounts {
    int wave, enemies, arrows, remaining;
    bool operator==(const SpawnerCounts&) const = default;
};

void PrintTo(const SpawnerCounts& c, std::ostream* os) {
    *os << "{wave " << c.wave << ", enemies " << c.enemies << ", arrows " << c.arrows << ", remaining " << c.remaining << "}";
}

class WaveProgressTest : public DataCopyTest {
protected:
    WaveProgressTest() {
        // Soldiers only, which the knight's contact ends: he outlives every wave.
        edit("scenes/Wave.json", R"("waveEnemies": [[], [], ["@Soldier", "@Soldier", "@WaveCharger"], ["@Soldier", "@WaveCharger", "@Soldier"]],)", "");
        world.settings().set_float("PlayerHealth", 1e6f);
        EXPECT_TRUE(load("Wave"));
    }
    ActiveAgent& spawner() { return at("Spawner").get<ActiveAgent>(); }
    SpawnerCounts counts() {
        ActiveAgent& a = spawner();
        return {a.currentWave, a.numberOfEnemies, a.numberOfArrowsPerWave,
                *static_cast<int*>(type_of<ActiveAgent>()->field("enemiesRemaining")->access(a))};
    }
    std::string label(const char* which) { return at(std::string("WaveHud/") + which).get<UiText>().text; }
    int soldiers() {
        int n = 0;
        for (Object& o : world.tagged("Enemy")) n += o.active() && o.find<Enemy_Behavior>() != nullptr;
        return n;
    }
    // Plays until `done` holds (the soldiers run into the knight, who outlives them all).
    void play_until(const std::function<bool()>& done, float seconds = 400) {
        for (int f = 0; f < static_cast<int>(seconds / kProgressDt) && !done(); ++f) world.step_frame(kProgressDt);
        ASSERT_TRUE(done());
    }
    int wave() { return spawner().currentWave - spawner().FirstWave() + 1; }
    // The counts as a wave begins, before its soldiers, in a game played to it.
    SpawnerCounts played_to_wave(int w) {
        play_until([&] { return wave() == w; });
        return counts();
    }
    void save(const std::string& file, const std::string& from, const std::string& to) {
        edit(file, from, to);
        ASSERT_TRUE(reload_data_file(world, file).ok);
    }
};

TEST_F(WaveProgressTest, ASaveKeepsTheWaveUnderWayWhereTheSpawnersOwnFieldsStayed) {
    const SpawnerCounts second = played_to_wave(2);
    play_until([&] { return soldiers() >= 1; });
    // The soldiers are tuned anew: the spawner itself is as it was.
    save("scenes/Wave.json", "\"speed\": 2.5, \"damage\": 2", "\"speed\": 3.2, \"damage\": 2");
    EXPECT_EQ(counts(), second);
    frames(1, kProgressDt);
    EXPECT_EQ(label("Wave"), "Wave 2 of 4");
    EXPECT_EQ(label("Call"), "Wave 2!");
    // The wave comes again whole, at once, of the new soldiers.
    ASSERT_EQ(soldiers(), 1);
    for (Object& o : world.tagged("Enemy")) EXPECT_FLOAT_EQ(o.get<Enemy_Behavior>().speed, 3.2f + 0.4f);

    // The spawner's own schedule changed: the level starts over.
    save("scenes/Wave.json", "\"spawnDelay\": 2.5", "\"spawnDelay\": 2");
    frames(1, kProgressDt);
    EXPECT_EQ(spawner().currentWave, 0);
    EXPECT_EQ(label("Wave"), "Wave 1 of 4");
}

TEST_F(WaveProgressTest, APauseBetweenWavesKeepsTheTimeItHadLeft) {
    play_until([&] { return spawner().currentWave == 1 && spawner().PauseLeft() > 2 && spawner().PauseLeft() < 3; });
    const double due = world.time() + spawner().PauseLeft();
    save("templates/Knight.json", "\"attackRange\": 0.9", "\"attackRange\": 1.2");
    EXPECT_EQ(spawner().currentWave, 1);
    EXPECT_EQ(soldiers(), 0);
    play_until([&] { return soldiers() > 0; }, 10);
    EXPECT_NEAR(world.time(), due, kProgressDt * 1.01);
    EXPECT_EQ(label("Wave"), "Wave 2 of 4");
}

TEST_F(WaveProgressTest, ALevelSavedWithItsDoorOpenKeepsItOpen) {
    WorkbenchModel model(world);
    ASSERT_EQ(model.start_at_wave(4), "");
    frames(2, kProgressDt);
    play_until([&] { return at("ExitDoor").active_self(); });
    save("templates/Knight.json", "\"attackRange\": 0.9", "\"attackRange\": 1.2");
    frames(1, kProgressDt);
    EXPECT_TRUE(at("ExitDoor").active_self());
    EXPECT_EQ(soldiers(), 0);
    EXPECT_EQ(label("Wave"), "All waves beaten");
}

// Started at a wave, the level has the counts a game played to it has.
TEST_F(WaveProgressTest, TheWorkbenchStartsTheLevelAtAnyWave) {
    WorkbenchModel model(world);
    EXPECT_EQ(model.start_at_wave(0), "waves count from 1");
    struct StartCase {
        int asked, wave;
        const char* label;
        int soldiers;  // at once: none in a wave of arrows
    };
    const StartCase cases[] = {
        {3, 3, "Wave 3 of 4", 1}, {1, 1, "Wave 1 of 4", 1}, {4, 4, "Wave 4 of 4", 0}, {9, 4, "Wave 4 of 4", 0}};
    std::map<int, SpawnerCounts> played;
    for (int wave = 1; wave <= 4; ++wave) played[wave] = played_to_wave(wave);
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(model.start_at_wave(c.asked), "");
        frames(1, kProgressDt);  // loaded at the frame's end: nothing has started yet
        EXPECT_EQ(counts(), played[c.wave]);
        frames(1, kProgressDt);
        EXPECT_EQ(label("Wave"), c.label);
        EXPECT_EQ(soldiers(), c.soldiers);
    }
    ASSERT_TRUE(load("Mainmenu"));
    EXPECT_EQ(model.start_at_wave(2), "nothing in the scene 'Mainmenu' counts waves");
}

}  // namespace
}  // namespace ek::test

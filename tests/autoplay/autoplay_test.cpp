// The code player: it plays the whole game through the on-screen buttons and wins.
#include <gtest/gtest.h>

#include <cstdio>

#include "autoplay/autoplay.h"
#include "enemies/active_agent.h"
#include "engine/audio/audio_system.h"
#include "flow/score_manager.h"
#include "player/player.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class AutoplayTest : public GameTest {
protected:
    // Plays from `scene` until the code player is done or `seconds` of frames have run.
    bool play(const char* scene, float seconds, float dt = 1.0f / 60.0f) {
        EXPECT_TRUE(load(scene));
        Autoplay player;
        for (int f = 0; f < static_cast<int>(seconds / dt); ++f) {
            if (!player.step(world)) return true;
            world.step_frame(dt);
            if (getenv("EK_AUTOPLAY_TRACE") && f % 600 == 0) {
                Object* k = world.find_path("Knight");
                Object* s = world.find_path("Spawner");
                std::printf("%6.1f s %-8s hp %6.1f wave %d score %d deaths %zu\n", world.time(), world.scene_name().c_str(),
                            k && k->find_ptr<Player>() ? k->get<Player>().playerHealth : -1.0f,
                            s ? s->get<ActiveAgent>().currentWave : -1, ScoreManager::score,
                            world.log().count_containing("x"));
            }
        }
        return false;
    }
};

TEST_F(AutoplayTest, FromTheMainMenuToTheWinMenu) {
    EXPECT_TRUE(play("Mainmenu", 1500, 1.0f / 30.0f));
    EXPECT_TRUE(at("WinMenu").active_self());
    EXPECT_GT(ScoreManager::score, 0);
    // On the way every effect of the game was called for, each by its own event; all but
    // the knight's cry of pain, since this player is never hit (tests/player has it).
    const AudioSystem& audio = impl_of(world).system<AudioSystem>();
    for (const SoundDef& s : audio.bank().sounds)
        if (s.name != "hurt") {
            EXPECT_GT(audio.requests(s.name), 0) << s.name;
        }
    EXPECT_EQ(audio.requests("rise"), 1);
    EXPECT_EQ(audio.requests("win"), 1);
}

}  // namespace
}  // namespace ek::test

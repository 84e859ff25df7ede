// The sound buttons: what each press does to the stored choice and to the label, and a
// press that changes nothing writes nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/audio.h"
#include "platform/device.h"
#include "platform/ui.h"
#include "engine/render/renderer.h"
#include "menu/sound_controls.h"
#include "support/game_fixture.h"

namespace ek::test {
namespace {

class SoundControlsTest : public GameTest {
protected:
    SoundControls& controls() {
        Object& o = world.create_object("Sound");
        o.set_active(false);
        auto& c = o.add<SoundControls>();
        c.label = Ref<UiText>(&o.add<UiText>());
        o.set_active(true);
        return c;
    }
    static std::string text(SoundControls& c) { return c.label->text; }
};

TEST_F(SoundControlsTest, PressesChangeTheStoredChoiceAndTheLabel) {
    struct Case {
        float volume;  // stored before; < 0: nothing stored
        bool muted;
        const char* presses;  // + up, - down, m mute
        const char* label;
        float after;
        bool muted_after;
    };
    const Case cases[] = {
        {-1, false, "", "Sound 80%", 0.8f, false},
        {-1, false, "+++", "Sound 100%", 1.0f, false},
        {-1, false, "---------", "Sound off", 0.0f, false},  // 0% says off, the switch stays on
        {0, false, "+", "Sound 10%", 0.1f, false},
        {0.33f, false, "+", "Sound 40%", 0.4f, false},  // back on the grid of tenths
        {-1, false, "m", "Sound off", 0.8f, true},
        {-1, false, "mm", "Sound 80%", 0.8f, false},
        {0.5f, true, "-", "Sound off", 0.5f, true},   // nothing to lower while muted
        {0.5f, true, "+", "Sound 60%", 0.6f, false},  // up turns it back on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.presses) + " from " + std::to_string(c.volume));
        world.set_settings(std::make_unique<MemorySettings>());
        if (c.volume >= 0) world.settings().set_float("SoundVolume", c.volume);
        if (c.muted) world.settings().set_int("SoundMuted", 1);
        SoundControls& s = controls();
        for (const char* p = c.presses; *p; ++p) {
            if (*p == '+') s.VolumeUp();
            if (*p == '-') s.VolumeDown();
            if (*p == 'm') s.ToggleMute();
        }
        EXPECT_EQ(text(s), c.label);
        EXPECT_FLOAT_EQ(volume(world), c.after);
        EXPECT_EQ(muted(world), c.muted_after);
        world.destroy_now(s.object());
    }
}

// The buzz switch beside them: on by default, stored as the others are, and its label
// follows it; a panel without one still works.
TEST_F(SoundControlsTest, TheBuzzSwitchFlipsTheStoredChoiceAndItsLabel) {
    FileSettings& file = use_file_settings();
    SoundControls& s = controls();
    s.vibrationLabel = Ref<UiText>(&s.object().add<UiText>());
    s.on_enable();
    EXPECT_EQ(s.vibrationLabel->text, "Buzz on");
    EXPECT_TRUE(vibration_on(world));
    const std::size_t written = file.writes();
    for (const char* after : {"Buzz off", "Buzz on", "Buzz off"}) {
        s.ToggleVibration();
        EXPECT_EQ(s.vibrationLabel->text, after);
        file.wait_for_writes();  // each press is written, however fast they come
    }
    EXPECT_EQ(file.writes(), written + 3);
    EXPECT_EQ(file.get_int("Vibration", -1), 0);
    EXPECT_EQ(text(s), "Sound 80%");  // the sound is left as it was
    SoundControls& bare = controls();
    bare.ToggleVibration();
    EXPECT_TRUE(vibration_on(world));
}

TEST_F(SoundControlsTest, APressThatChangesNothingWritesNothing) {
    FileSettings& file = use_file_settings();
    file.set_float("SoundVolume", 1);
    file.flush_and_wait();
    const std::size_t written = file.writes();
    SoundControls& s = controls();
    s.VolumeUp();  // at the top already
    file.wait_for_writes();
    EXPECT_EQ(file.writes(), written);
    s.VolumeDown();  // a change is written at once
    file.wait_for_writes();
    EXPECT_EQ(file.writes(), written + 1);
    EXPECT_EQ(text(s), "Sound 90%");
}

// The pause panel's keys as a window names them: SDL calls the keys "-" and "=".
TEST_F(SoundControlsTest, ThePausePanelsVolumeKeysAnswerAWindowsKeys) {
    attach_renderer(world);  // SDL's events are read where there is a window
    ASSERT_TRUE(load("Wave"));
    frames(2);
    auto tap = [&](SDL_Keycode key) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = key;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            SDL_PushEvent(&e);
            frames(2);
        }
    };
    tap(SDLK_ESCAPE);
    ASSERT_TRUE(at("Hud/PausePanel").active_self());
    const float before = volume(world);
    tap(SDLK_MINUS);
    tap(SDLK_MINUS);
    EXPECT_NEAR(volume(world), before - 0.2f, 1e-6f);
    tap(SDLK_EQUALS);
    EXPECT_NEAR(volume(world), before - 0.1f, 1e-6f);
}

}  // namespace
}  // namespace ek::test

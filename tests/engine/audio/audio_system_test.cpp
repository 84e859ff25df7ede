// The world's sound with the test data (tests/data/sounds.json): animation events and
// world events that play effects, the tune each scene wants, and the player's volume and
// mute, heard through an output the test pulls like a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/audio/audio_output.h"
#include "engine/audio/audio_system.h"
#include "engine/core/events.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "support/event_dump.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

class AudioTest : public WorldTest {
protected:
    ~AudioTest() override { audio().attach(nullptr); }
    AudioSystem& audio() { return impl_of(world).system<AudioSystem>(); }
    void listen() { audio().attach(&out); }
    // The loudest of the next `seconds` of what the device would play.
    float heard(float seconds) {
        std::vector<float> buf(static_cast<std::size_t>(seconds * 8000));
        out.pull(buf.data(), buf.size());
        float m = 0;
        for (float s : buf) m = std::max(m, std::abs(s));
        return m;
    }
    AudioOutput out{AudioOutput::Kind::pulled};
};

TEST_F(AudioTest, AnimationEventsPlayTheirSoundAndAnUnknownOneIsALoadErrorNamingFileStateAndEvent) {
    ASSERT_TRUE(load("Chimes"));
    EXPECT_EQ(world.log().count_containing("scenes/Chimes.json: object 'Cracked': AnimController.controller: animators/BadChime.json, "
                                           "state 'Ring', the event at 0.25 s: no sound 'gong' in sounds.json"),
              1u);
    listen();
    frames(18);  // 0.3 s: the event at 0.25 s has come once
    EXPECT_EQ(audio().requests("beep"), 1);
    EXPECT_GT(heard(0.05f), 0.1f);
    frames(30);  // the loop of 0.5 s brings it round again
    EXPECT_EQ(audio().requests("beep"), 2);
    EXPECT_EQ(world.log().count_containing("gong"), 1u);  // reported when bound, not when due

    // Made in code, the controller is bound when it starts: the same error, in the log.
    Object& o = world.create_object("Loose");
    o.set_active(false);
    o.add<AnimController>().controller = "BadChime";
    o.set_active(true);
    frames(1);
    EXPECT_EQ(world.log().count_containing("AnimController on 'Loose': animators/BadChime.json, state 'Ring'"), 1u);
}

TEST_F(AudioTest, CuedWorldEventsPlayBesideTheEventDump) {
    ASSERT_TRUE(load("Chimes"));
    EventDump dump(world);
    audio();  // listening from here on
    at("Door").set_active(true);
    world.destroy(at("Rock"));
    world.destroy(at("Pebble"));  // no cue
    frames(1);
    at("Door").set_active(false);  // the cue is for activation only
    frames(1);
    const std::string text = dump.text();
    EXPECT_EQ(audio().requests("beep"), 1);
    EXPECT_EQ(audio().requests("thud"), 1);
    EXPECT_NE(text.find(R"("event":"activate","id":3,"name":"Door")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("event":"destroy","id":4,"name":"Rock")"), std::string::npos) << text;
}

TEST_F(AudioTest, EachSceneHasItsTuneAndOneWithoutFadesToSilence) {
    listen();
    ASSERT_TRUE(load("Hall"));
    EXPECT_FALSE(out.running());  // nothing has played: no device yet
    frames(1);
    ASSERT_TRUE(out.running());
    EXPECT_GT(heard(0.5f), 0.1f);
    ASSERT_TRUE(load("Chimes"));
    EXPECT_EQ(audio().wanted_tune(), -1);
    frames(1);
    heard(0.3f);  // the fade
    EXPECT_EQ(heard(0.2f), 0.0f);  // before the bell's first ring
}

// A player who looks away hears nothing, neither the tune nor the effects, until their
// next tap or key; a key going up is not one.
TEST_F(AudioTest, AFocusLossSilencesTheSoundUntilTheNextTapOrKey) {
    listen();
    ASSERT_TRUE(load("Hall"));
    frames(1);
    ASSERT_GT(heard(0.2f), 0.1f);
    const std::vector<InputEvent> wakes = {InputEvent::down(1, 5, 5), InputEvent::key_press("A")};
    for (const InputEvent& wake : wakes) {
        SCOPED_TRACE(static_cast<int>(wake.type));
        input(world).inject(InputEvent::focus_lost());
        frames(1);
        EXPECT_TRUE(audio().suspended());
        play_sound(world, "beep");
        input(world).inject(InputEvent::key_release("A"));
        frames(2);
        EXPECT_EQ(heard(0.2f), 0.0f);
        input(world).inject(wake);
        frames(1);
        EXPECT_FALSE(audio().suspended());
        EXPECT_GT(heard(0.2f), 0.1f);
    }
}

// No scene, so no tune: what is heard is the effect alone.
TEST_F(AudioTest, VolumeAndMuteComeFromTheSettingsStore) {
    world.settings().set_int("SoundMuted", 1);
    listen();
    frames(2);
    play_sound(world, "beep");
    EXPECT_FALSE(out.running());  // muted from the start: the device is never opened
    EXPECT_EQ(audio().requests("beep"), 1);

    set_muted(world, false);
    set_volume(world, 0.25f);
    play_sound(world, "beep");
    ASSERT_TRUE(out.running());
    const float quiet = heard(0.1f);
    EXPECT_NEAR(quiet, 0.5f * 0.25f, 0.01f);
    set_volume(world, 1);
    frames(1);
    play_sound(world, "beep");
    EXPECT_NEAR(heard(0.1f), quiet * 4, 0.01f);

    set_muted(world, true);
    play_sound(world, "beep");
    frames(1);
    EXPECT_EQ(heard(0.1f), 0.0f);
    EXPECT_EQ(world.settings().get_int("SoundMuted", -1), 1);
    EXPECT_EQ(world.settings().get_float("SoundVolume", -1), 1.0f);
}

TEST_F(AudioTest, VolumeIsKeptInRangeAndWrittenOnlyWhenItChanges) {
    EXPECT_FLOAT_EQ(volume(world), 0.8f);  // nothing stored
    EXPECT_FALSE(muted(world));
    set_volume(world, 0.8f);  // the same: nothing is written
    set_muted(world, false);
    EXPECT_FALSE(world.settings().has("SoundVolume"));
    EXPECT_FALSE(world.settings().has("SoundMuted"));
    set_volume(world, 7);
    EXPECT_FLOAT_EQ(volume(world), 1);
    set_volume(world, std::nanf(""));
    EXPECT_FLOAT_EQ(volume(world), 1);
    world.settings().set_float("SoundVolume", -3);  // a hand-edited file
    EXPECT_FLOAT_EQ(volume(world), 0);
}

TEST_F(AudioTest, AnUnknownSoundIsLoggedOnceAndWithoutAnOutputNothingElseHappens) {
    for (int i = 0; i < 50; ++i) play_sound(world, "fanfare");
    play_sound(world, "beep");
    frames(3);
    EXPECT_EQ(world.log().count_containing("play_sound: no sound 'fanfare'"), 1u);
    EXPECT_EQ(audio().requests("beep"), 1);
    EXPECT_FALSE(out.running());
}

// A device is opened aside: the frame that first wants sound does not wait for it, and a
// later frame finds it running (SDL's dummy device here), the world's tune playing.
TEST_F(AudioTest, TheDeviceOpensAsideAndALaterFrameFindsItRunning) {
    AudioOutput device{AudioOutput::Kind::device};
    audio().attach(&device);
    ASSERT_TRUE(load("Hall"));
    ASSERT_GE(audio().wanted_tune(), 0);
    frames(1);
    EXPECT_FALSE(device.running());  // the first frame asked and went on
    // However long the open takes on a busy machine (the bound only keeps a broken open
    // from hanging the suite).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!device.running() && !device.failed() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frames(1);
    }
    EXPECT_TRUE(device.running());
    audio().attach(nullptr);
}

}  // namespace
}  // namespace ek::test

// The mixer, pulled by hand as the audio device would: voices sample for sample, their
// limits, the master level's ramp, the tune's loop and changes, and a queue that drops
// rather than waits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/mixer.h"

namespace ek::test {
namespace {

constexpr int kMixRate = 8000;

class MixerTest : public ::testing::Test {
protected:
    MixerTest() {
        // Effect 0: 2000 samples of a ramp; 1: 100 samples of 0.1; tune 0: 7 samples; tune 1: 3.
        for (int i = 0; i < 2000; ++i) ramp.push_back(0.5f * static_cast<float>(i) / 2000);
        flat.assign(100, 0.1f);
        tune = {0.0f, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.05f};
        other.assign(3, -0.2f);
        mixer.set_library({{ramp.data(), 2000}, {flat.data(), 100}}, {{tune.data(), 7}, {other.data(), 3}});
    }
    std::vector<float> pull(std::size_t n) {
        std::vector<float> out(n, 99.0f);
        mixer.mix(out.data(), n);
        return out;
    }
    std::vector<float> ramp, flat, tune, other;
    Mixer mixer{kMixRate};
};

TEST_F(MixerTest, AVoicePlaysItsClipSampleForSampleAcrossPullsThenFreesItself) {
    mixer.play(0);
    std::vector<float> got = pull(150);
    const std::vector<float> rest = pull(1900);
    got.insert(got.end(), rest.begin(), rest.end());
    for (std::size_t i = 0; i < 2000; ++i) ASSERT_FLOAT_EQ(got[i], ramp[i]) << i;
    for (std::size_t i = 2000; i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f) << i;
    EXPECT_EQ(mixer.voices_playing(), 0);
}

TEST_F(MixerTest, StartsOfOneEffectAreLimited) {
    // Several starts in one moment are one start: louder would be all they add.
    for (int i = 0; i < 5; ++i) mixer.play(1);
    EXPECT_FLOAT_EQ(pull(1)[0], 0.1f);
    EXPECT_EQ(mixer.voices_playing(), 1);
    pull(kMixRate / 30);  // past the moment: new starts are voices of their own
    for (int k = 0; k < 2; ++k) {
        mixer.play(0);
        pull(kMixRate / 30);
    }
    EXPECT_EQ(mixer.voices_playing(), 2);  // the short one has ended
    mixer.play(0);
    pull(1);
    EXPECT_EQ(mixer.voices_playing(), 3);
    pull(kMixRate / 30);  // the three are 799, 533 and 267 samples in
    mixer.play(0);     // a fourth: the oldest of the three starts over
    EXPECT_FLOAT_EQ(pull(1)[0], ramp[0] + ramp[533] + ramp[267]);
    EXPECT_EQ(mixer.voices_playing(), Mixer::kPerEffect);
}

TEST_F(MixerTest, TheMasterLevelRampsWithoutAJumpAndZeroIsSilence) {
    mixer.music(0);
    mixer.set_gain(0);
    std::vector<float> out = pull(kMixRate / 10);
    float biggest = 0;
    for (std::size_t i = 1; i < out.size(); ++i) biggest = std::max(biggest, std::abs(out[i] - out[i - 1]));
    EXPECT_LT(biggest, 0.11f);  // no more than the tune's own steps
    for (std::size_t i = out.size() - 50; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
    EXPECT_EQ(mixer.tune_playing(), 0);  // muted, it goes on: unmuted, it is where it would be
}

TEST_F(MixerTest, TheTuneLoopsAcrossAnyPullAndTheSameTuneGoesOn) {
    mixer.music(0);
    std::vector<float> got;
    for (std::size_t n : {3u, 5u, 1u, 11u, 8u}) {
        const std::vector<float> part = pull(n);
        got.insert(got.end(), part.begin(), part.end());
        if (n == 5u) mixer.music(0);  // asked again: no restart
    }
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_FLOAT_EQ(got[i], tune[i % 7]) << i;
}

TEST_F(MixerTest, AChangeOfTuneFadesTheOldOneOutThenStartsTheNewFromItsStart) {
    mixer.music(0);
    pull(kMixRate);
    mixer.music(1);
    const std::vector<float> out = pull(kMixRate / 2);
    // Over a quarter second the old tune gets quieter, then the new one plays whole.
    const auto fade = static_cast<std::size_t>(kMixRate / 4);
    EXPECT_GT(std::abs(out[2]), 0.0f);
    for (std::size_t i = fade + 7; i < fade + 70; ++i) ASSERT_FLOAT_EQ(out[i], -0.2f) << i;
    EXPECT_EQ(mixer.tune_playing(), 1);
    mixer.music(-1);
    const std::vector<float> after = pull(kMixRate / 2);
    EXPECT_EQ(after.back(), 0.0f);
    EXPECT_EQ(mixer.tune_playing(), -1);
}

TEST_F(MixerTest, AFullQueueDropsCommandsAndALoudSumStaysInRange) {
    int taken = 0;
    for (int i = 0; i < 1000; ++i) taken += mixer.play(i % 2);
    EXPECT_LT(taken, 1000);
    EXPECT_GT(taken, 10);
    pull(1);
    EXPECT_TRUE(mixer.play(0));  // room again once the device has read the queue

    std::vector<float> loud(300, 0.9f);
    Mixer m(kMixRate);
    m.set_library({{loud.data(), 300}}, {{loud.data(), 300}});
    m.music(0);
    m.play(0);
    std::vector<float> out(100);
    m.mix(out.data(), out.size());
    for (float s : out) {
        ASSERT_LE(s, 1.0f);
        ASSERT_GT(s, 0.9f);  // bent toward full scale, not cut to it
    }
}

TEST_F(MixerTest, UnknownClipsPlayNothing) {
    mixer.play(7);
    mixer.play(-1);
    mixer.music(9);
    for (float s : pull(50)) ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(mixer.voices_playing(), 0);
    EXPECT_EQ(mixer.tune_playing(), -1);
}

}  // namespace
}  // namespace ek::test

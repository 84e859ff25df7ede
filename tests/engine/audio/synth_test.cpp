// Synthesis: glides go where they are told, layers sit at their delays, squares carry no
// offset, noise is the same every time, and a tune's notes that ring past the end of the
// loop come back at its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/audio/synth.h"

namespace ek::test {
namespace {

constexpr int kSynthRate = 8000;

SoundDef one(SynthLayer l) {
    SoundDef s;
    s.name = "t";
    s.layers = {l};
    return s;
}

int crossings(const std::vector<float>& v, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (v[i - 1] < 0) != (v[i] < 0);
    return n;
}

TEST(Synth, GlidesRiseOrFallAsWritten) {
    struct Case {
        Wave wave;
        float from, to;
    };
    for (const Case c : {Case{Wave::sine, 200, 800}, Case{Wave::triangle, 800, 200}, Case{Wave::square, 300, 1200},
                         Case{Wave::noise, 400, 3000}}) {
        SynthLayer l;
        l.wave = c.wave;
        l.from = c.from;
        l.to = c.to;
        l.seconds = 0.5f;
        l.volume = 0.5f;
        const std::vector<float> v = synthesise(one(l), kSynthRate);
        ASSERT_EQ(v.size(), static_cast<std::size_t>(kSynthRate / 2));
        const int first = crossings(v, 0, v.size() / 4), last = crossings(v, v.size() * 3 / 4, v.size());
        SCOPED_TRACE(std::to_string(static_cast<int>(c.wave)) + ": " + std::to_string(first) + " then " + std::to_string(last));
        if (c.to > c.from) EXPECT_GT(last, first * 2);
        else EXPECT_GT(first, last * 2);
    }
}

TEST(Synth, LayersStartAtTheirDelayAndTheEffectEndsWithTheLast) {
    SynthLayer a;
    a.wave = Wave::sine;
    a.seconds = 0.1f;
    a.volume = 0.3f;
    SynthLayer b = a;
    b.delay = 0.25f;
    SoundDef s;
    s.layers = {a, b};
    const std::vector<float> v = synthesise(s, kSynthRate);
    ASSERT_NEAR(static_cast<double>(v.size()), 0.35 * kSynthRate, 1);
    auto loudest = [&](std::size_t from, std::size_t to) {
        float m = 0;
        for (std::size_t i = from; i < to; ++i) m = std::max(m, std::abs(v[i]));
        return m;
    };
    EXPECT_NEAR(loudest(0, 800), 0.3f, 0.01f);
    EXPECT_EQ(loudest(800, 2000), 0.0f);  // the gap between them
    EXPECT_NEAR(loudest(2000, v.size()), 0.3f, 0.01f);
}

// Pitches that divide the rate put edges exactly on samples, where rounding once made a
// sample twice the volume.
TEST(Synth, SquaresOfAnyDutyHaveNoOffsetAndStayInTheirVolume) {
    for (float duty : {0.5f, 0.25f, 0.125f}) {
        for (float hz : {200.0f, 400.0f, 1000.0f, 1234.5f}) {
            SCOPED_TRACE(std::to_string(duty) + " at " + std::to_string(hz) + " Hz");
            SynthLayer l;
            l.wave = Wave::square;
            l.duty = duty;
            l.from = l.to = hz;
            l.seconds = 1;
            l.attack = 0.002f;
            l.volume = 0.4f;
            const std::vector<float> v = synthesise(one(l), kSynthRate);
            const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
            EXPECT_NEAR(mean, 0.0, 0.005);
            for (float s : v) ASSERT_LE(std::abs(s), 0.4f + 1e-4f);
        }
    }
}

TEST(Synth, NoiseIsTheSameEveryTimeAndEachLayerHasItsOwn) {
    SynthLayer l;
    l.wave = Wave::noise;
    l.from = 4000;
    l.seconds = 0.1f;
    l.volume = 0.5f;
    SoundDef twice;
    twice.layers = {l, l};
    l.volume = 1;
    const std::vector<float> a = synthesise(one(l), kSynthRate);
    EXPECT_EQ(a, synthesise(one(l), kSynthRate));
    // Two equal layers of half the volume would be the one layer if they shared their noise.
    const std::vector<float> b = synthesise(twice, kSynthRate);
    double diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff += std::abs(static_cast<double>(a[i] - b[i]));
    EXPECT_GT(diff / static_cast<double>(a.size()), 0.05);
}

TEST(Synth, ATuneIsExactlyItsLoopAndALastNoteRingsOnAtTheStart) {
    TuneDef t;
    t.tempo = 120;  // half a second a beat
    TuneVoice v;
    v.wave = Wave::sine;
    v.volume = 0.5f;
    v.release = 0.2f;
    v.notes = {{440, 0, 1}, {330, 3, 1}};  // a beat, two of rest, the last beat
    v.beats = 4;
    t.voices = {v};
    t.beats = 4;
    const std::vector<float> pcm = synthesise(t, kSynthRate);
    ASSERT_EQ(pcm.size(), static_cast<std::size_t>(2 * kSynthRate));
    auto loudest = [&](double from_s, double to_s) {
        float m = 0;
        for (auto i = static_cast<std::size_t>(from_s * kSynthRate); i < static_cast<std::size_t>(to_s * kSynthRate); ++i)
            m = std::max(m, std::abs(pcm[i]));
        return m;
    };
    EXPECT_GT(loudest(0.5, 0.6), 0.05f);   // the first note's fade after its beat
    EXPECT_EQ(loudest(0.75, 1.5), 0.0f);   // the rest
    // The last note's fade is heard at the start, over the first note's rise, which in two
    // milliseconds reaches a fifth of its volume at most.
    EXPECT_GT(loudest(0, 0.002), 0.2f);
    float step = 0;
    for (std::size_t i = 1; i < pcm.size(); ++i) step = std::max(step, std::abs(pcm[i] - pcm[i - 1]));
    EXPECT_LE(std::abs(pcm.back() - pcm.front()), step);
}

}  // namespace
}  // namespace ek::test

// sounds.json: the notes of a tune, the file's errors, and the game's own sounds measured
// as a listener would want them: short, quiet, never clipped, never silent, and a tune
// whose loop has no seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/audio/sound_bank.h"
#include "engine/audio/synth.h"
#include "platform/log.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

// One line of music holds each form the parser takes: a bare note, a dotted length, a flat, a
// sharp, a rest, a bar line and a line break. Lengths are fractions of a whole note counted in
// beats of a quarter, so a note with no length lasts 1 beat and "/1" lasts 4.
TEST(Notes, NamesLengthsAndRestsBecomeBeats) {
    std::vector<NoteDef> notes;
    double beats = 0;
    std::string error;
    ASSERT_TRUE(parse_notes("A4 | C5/8. r/2 Bb3/16\n G#2/1", notes, beats, error)) << error;
    // The rest yields no NoteDef: it only moves the next start on. The bar line and the line break
    // take no time either.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_FLOAT_EQ(notes[0].frequency, 440.0f);
    EXPECT_EQ(notes[0].length, 1.0);
    // C5 is 3 semitones above A4: 440 * 2^(3/12) = 523.25. Bb3 is 11 below it and G#2 is 25 below,
    // which gives the other two figures.
    EXPECT_NEAR(notes[1].frequency, 523.25f, 0.01f);
    EXPECT_EQ(notes[1].start, 1.0);
    EXPECT_EQ(notes[1].length, 0.75);  // a dotted eighth
    EXPECT_NEAR(notes[2].frequency, 233.08f, 0.01f);
    // 1 beat of A4, 0.75 of C5 and 2 of rest come to 3.75.
    EXPECT_EQ(notes[2].start, 3.75);  // after the rest of two beats
    EXPECT_NEAR(notes[3].frequency, 103.83f, 0.01f);
    EXPECT_EQ(notes[3].length, 4.0);
    // Bb3/16 adds 0.25 to 3.75, and the whole note adds 4: 8 beats.
    EXPECT_EQ(beats, 8.0);
}

// Places are counted from 1 in notes, not characters, and a bar line is not counted: in "| A4/8x"
// the faulty note is still note 1. Note letters are upper case, so "a4" is refused.
TEST(Notes, ABadNoteIsNamedByItsPlace) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"A4 H4", "note 2 'H4': expected a note A to G, or r for a rest"},
        {"A9", "note 1 'A9': expected an octave from 0 to 8"},
        {"C#", "note 1 'C#': expected an octave from 0 to 8"},
        {"A4/3", "note 1 'A4/3': expected a length of /1, /2, /4, /8, /16 or /32"},
        {"A4/", "note 1 'A4/': expected a length"},
        {"| A4/8x", "note 1 'A4/8x': unexpected text after the length"},
        {"a4", "note 1 'a4': expected a note A to G"},
    };
    for (const Case& c : cases) {
        std::vector<NoteDef> notes;
        double beats = 0;
        std::string error;
        EXPECT_FALSE(parse_notes(c.text, notes, beats, error)) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test: a message
        // may go on after the text given in the table.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

// One good sound beside each fault: the fault is named (file, sound or tune, field) and
// only what it touches is left out.
TEST(SoundFile, ErrorsNameTheirPlaceAndLeaveTheRestUsable) {
    // Listed first in every file built here, so its index in the bank is 0, which the loop below
    // relies on.
    const std::string ok = R"("ok": [{"wave": "sine", "from": 440, "seconds": 0.1, "volume": 0.5}])";
    auto sounds = [&](const std::string& bad) { return R"({"sounds": {)" + ok + ", " + bad + "}}"; };
    // A good layer with `fields` ({"wave": "saw"}) put in or over its own.
    auto layer = [&](const std::string& fields) {
        // update() replaces a key the layer already has and adds one it lacks, so one helper
        // serves both a bad value and an unknown key.
        auto l = nlohmann::ordered_json::parse(R"({"wave": "square", "from": 440, "seconds": 0.1, "volume": 0.5})");
        l.update(nlohmann::ordered_json::parse(fields));
        return sounds(R"("bad": [)" + l.dump() + "]");
    };
    auto tune = [&](const std::string& body) {
        return R"({"sounds": {)" + ok + R"(}, "tunes": {"loop": )" + body + "}}";
    };
    // `text` is a whole file; `logged` is the message without the "data/sounds.json: " that the
    // loop puts before it.
    struct Case {
        std::string text;
        std::string logged;
    };
    // The limits on sums, worked out: an attack and release of 0.06 s need 0.12 s of a 0.1 s
    // layer; 2 s of delay and 2 s of sound make 4 s. At tempo 30 a beat is 2 s, so 16 whole notes
    // of 4 beats last 128 s. At tempo 300 a beat is 0.2 s and a /32 note 0.025 s; with its 3 s
    // release each rings 3.025 s, three of them 9.075 s, while 8 at once through a tune of 0.075 s
    // allows only 0.6 s.
    const std::vector<Case> cases = {
        {layer(R"({"wave": "saw"})"), "sound 'bad', layers[0]: wave: expected \"square\", \"triangle\", \"sine\" or \"noise\", got \"saw\""},
        {layer(R"({"from": 20000})"), "sound 'bad', layers[0]: from: expected a number from 20 to 11025, got 20000"},
        {layer(R"({"seconds": 9})"), "sound 'bad', layers[0]: seconds: expected a number from 0.005 to 3, got 9"},
        {layer(R"({"attack": 0})"), "sound 'bad', layers[0]: attack: expected a number from 0.001 to 3, got 0"},
        {layer(R"({"attack": 0.06, "release": 0.06})"), "sound 'bad', layers[0]: attack 0.06 s and release 0.06 s are longer than the 0.1 s they shape"},
        {layer(R"({"volume": "loud"})"), "sound 'bad', layers[0]: volume: expected a number from 0 to 1, got \"loud\""},
        {layer(R"({"pitch": 1})"), "sound 'bad', layers[0]: unknown key 'pitch'"},
        {sounds(R"("bad": [{"wave": "sine", "from": 440, "seconds": 0.1, "volume": 0.5, "duty": 0.2}])"),
         "sound 'bad', layers[0]: duty: only a square wave has one"},
        {sounds(R"("bad": [{"wave": "sine", "seconds": 0.1, "volume": 0.5}])"), "sound 'bad', layers[0]: missing \"from\""},
        {sounds(R"("bad": [{"wave": "sine", "from": 99, "seconds": 0.1, "volume": 0.6},
                           {"wave": "noise", "from": 99, "seconds": 0.1, "volume": 0.6}])"),
         "sound 'bad': its layers' volumes add up to 1.2: more than full scale"},
        {sounds(R"("bad": [{"wave": "sine", "from": 99, "seconds": 2, "delay": 2, "volume": 0.1}])"),
         "sound 'bad': lasts 4 s with its delays: an effect lasts 3 s at most"},
        {sounds(R"("bad": [])"), "sound 'bad': expected a list of 1 to 8 layers, got []"},
        {sounds(R"("b a d": [])"), "sound 'b a d': a sound's name is letters, digits, '_' and '-'"},
        {tune(R"({"tempo": 100, "voices": [{"wave": "sine", "volume": 0.2, "notes": "A4 B4"},
                                           {"wave": "sine", "volume": 0.2, "notes": "A2"}]})"),
         "tune 'loop': voices[1] lasts 1 beats and voices[0] 2: the voices of a loop last alike"},
        {tune(R"({"tempo": 100, "voices": [{"wave": "sine", "volume": 0.2, "notes": "A4 X4"}]})"),
         "tune 'loop', voices[0]: notes: note 2 'X4': expected a note A to G, or r for a rest"},
        {tune(R"({"tempo": 100, "voices": [{"wave": "sine", "volume": 0.2, "notes": "r r"}]})"),
         "tune 'loop', voices[0]: notes: no notes"},
        {tune(R"({"tempo": 1000, "voices": [{"wave": "sine", "volume": 0.2, "notes": "A4"}]})"),
         "tune 'loop': tempo: expected a number from 30 to 300, got 1000"},
        {tune(R"({"tempo": 30, "voices": [{"wave": "sine", "volume": 0.2, "notes": "A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1 A4/1"}]})"),
         "tune 'loop': lasts 128 s: a tune lasts 120 s at most"},
        {tune(R"({"tempo": 300, "voices": [{"wave": "sine", "volume": 0.2, "release": 3, "notes": "A4/32 A4/32 A4/32"}]})"),
         "tune 'loop': its notes ring for 9.075 s in all: more than 8 at once all through the tune"},
        {R"({"sounds": {)" + ok + R"(}, "cues": {"destroy": {"Arrow": "twang"}}})", "cues, destroy 'Arrow': no sound \"twang\""},
        {R"({"sounds": {)" + ok + R"(}, "cues": {"land": {"Arrow": "ok"}}})",
         "cues: unknown event 'land': expected instantiate, destroy, activate or deactivate"},
        {R"({"sounds": {)" + ok + R"(}, "music": {"Wave": "ok"}})", "music, scene 'Wave': no tune \"ok\""},
        {R"({"sounds": {)" + ok + R"(}, "rate": 100})", "rate: expected a number from 8000 to 48000, got 100"},
        {R"({"sounds": {)" + ok + R"(}, "volume": 1})", "unknown key 'volume'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // A new log and bank for each case, so that front() is this case's own first message and
        // no sound is carried over from the case before.
        Log log;
        log.set_echo(false);
        SoundBank bank;
        // A fault inside the file still returns true; false is for text that cannot be parsed at
        // all.
        EXPECT_TRUE(parse_sound_bank(c.text, "data/sounds.json", bank, log));
        // Fatal, since front() of an empty log would be undefined.
        ASSERT_FALSE(log.recent().empty());
        EXPECT_EQ(log.recent().front().text, "data/sounds.json: " + c.logged);
        EXPECT_EQ(bank.sound("ok"), 0);
        EXPECT_EQ(bank.sound("bad"), -1);
        // The only tune in any of these texts is the faulty one, so none may remain.
        EXPECT_TRUE(bank.tunes.empty());
    }
    // The bounds themselves are in range, whatever a float makes of them.
    Log log;
    log.set_echo(false);
    SoundBank bank;
    // 0.005 held as a float is slightly less than the double 0.005, so a narrowed value compared
    // with the double bound would be refused. The attack and release together take 0.002 s, which
    // fits.
    EXPECT_TRUE(parse_sound_bank(layer(R"({"attack": 0.001, "release": 0.001, "seconds": 0.005})"), "data/sounds.json",
                                 bank, log));
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty log.
    EXPECT_TRUE(log.recent().empty()) << log.recent().front().text;
    EXPECT_GE(bank.sound("bad"), 0);
}

// What the bank makes at start-up is bounded, however the file is written.
TEST(SoundFile, AllSamplesTogetherHaveALimit) {
    std::string long_tune = R"({"tempo": 30, "voices": [{"wave": "sine", "volume": 0.2, "notes": ")";
    // 15 notes of 4 beats are 60 beats, at 2 s each.
    for (int i = 0; i < 15; ++i) long_tune += "A4/1 ";  // 120 s, the most a tune may last
    long_tune += R"("}]})";
    const std::string text = R"({"sounds": {"ok": [{"wave": "sine", "from": 440, "seconds": 0.1, "volume": 0.5}]},
                                 "tunes": {"a": )" + long_tune + R"(, "b": )" + long_tune + "}}";
    Log log;
    log.set_echo(false);
    SoundBank bank;
    parse_sound_bank(text, "data/sounds.json", bank, log);
    // The 0.1 s effect and tune 'a' come to 120.1 s and fit; tune 'b' would make it 240.1 s, so it
    // alone is reported and left out.
    ASSERT_EQ(log.recent().size(), 1u);
    EXPECT_EQ(log.recent().front().text,
              "data/sounds.json: tune 'b': would bring the samples made at start-up to 240.1 s: the sounds hold 240 s at most");
    EXPECT_EQ(bank.tunes.size(), 1u);
}

TEST(SoundFile, AFileThatIsNotJsonLeavesNoSounds) {
    Log log;
    log.set_echo(false);
    SoundBank bank;
    EXPECT_FALSE(parse_sound_bank("{\"sounds\": ", "data/sounds.json", bank, log));
    ASSERT_EQ(log.recent().size(), 1u);
    // Only the start is compared, as the rest of the message is left open.
    EXPECT_EQ(log.recent().front().text.rfind("data/sounds.json: not valid JSON", 0), 0u) << log.recent().front().text;
    EXPECT_TRUE(bank.sounds.empty());
    // Comes after the checks on the log, so anything it reports cannot upset their count.
    EXPECT_FALSE(load_sound_bank("/nonexistent", bank, log));
}

TEST(ShippedSounds, AreShortQuietUnclippedAndTheTuneLoopsWithoutASeam) {
    Log log;
    log.set_echo(false);
    SoundBank bank;
    ASSERT_TRUE(load_sound_bank(source_dir() + "/data", bank, log));
    // Any message at all fails the test, and a non-fatal failure for each shows them all in one
    // run.
    for (const LogLine& l : log.recent()) ADD_FAILURE() << l.text;
    ASSERT_GE(bank.sounds.size(), 10u);
    for (const SoundDef& s : bank.sounds) {
        SCOPED_TRACE(s.name);
        const std::vector<float> pcm = synthesise(s, bank.rate);
        // Fatal, because front() and back() below need at least one sample.
        ASSERT_FALSE(pcm.empty());
        // The product is taken before the division: 3 / 2 by itself would be 1 in integers.
        EXPECT_LE(pcm.size(), static_cast<std::size_t>(bank.rate) * 3 / 2);  // at most 1.5 s
        float peak = 0;
        for (float v : pcm) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.05f);  // heard
        EXPECT_LT(peak, 0.6f);   // well below full scale, and quiet beside a phone's other sounds
        EXPECT_LT(std::abs(pcm.front()), 1e-3f);  // starts and ends without a click
        EXPECT_LT(std::abs(pcm.back()), 1e-3f);
    }
    ASSERT_FALSE(bank.tunes.empty());
    for (const TuneDef& t : bank.tunes) {
        SCOPED_TRACE(t.name);
        const std::vector<float> pcm = synthesise(t, bank.rate);
        // The length is exactly the tune's beats in samples, so a last note's release may not
        // lengthen the buffer and delay the next round.
        EXPECT_EQ(pcm.size(), static_cast<std::size_t>(std::llround(t.seconds() * bank.rate)));
        float peak = 0, step = 0;
        // `step` becomes the largest jump between neighbouring samples, the measure for the seam
        // below.
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            peak = std::max(peak, std::abs(pcm[i]));
            if (i > 0) step = std::max(step, std::abs(pcm[i] - pcm[i - 1]));
        }
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 0.35f);  // music stays under the effects
        // Going round from the last sample to the first is a step like any other in the tune.
        EXPECT_LE(std::abs(pcm.front() - pcm.back()), step);
        // A fixed bound as well, since a tune with one harsh jump inside it would have a large
        // `step` and let an equally harsh seam through.
        EXPECT_LT(std::abs(pcm.front() - pcm.back()), 0.05f);
    }
}

}  // namespace
}  // namespace ek::test

// A run as bytes and as a link: what goes in comes out bit for bit, a hostile one is
// refused with its field named, and every recording the suite keeps survives the trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "engine/share/deflate.h"
#include "engine/share/run.h"
#include "engine/share/run_link.h"
#include "support/run_round_trip.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

using E = InputEvent;

// Frame numbers rise (1, 7, 8, 300) and stay under last_frame, and each value is one the reader
// accepts, so the refusal tests below can start from this run and break one thing at a time.
RunRecord sample_run() {
    RunRecord run;
    run.build = "0123456789ab";
    // This is 2^64 - 1, the largest unsigned 64-bit number. A trip through a double would turn it
    // into 2^64, so an exact match shows the seed is carried whole.
    run.seed = 18446744073709551615ull;
    run.dt = 1.0f / 60;
    run.scene = "Mainmenu";
    // Ints and a float side by side, since each must come back as its own type. The count of three
    // matters further down, where 65 more keys make 68.
    run.settings = {{"AdReward", 25}, {"HighScore", -3}, {"PlayerHealth", 87.5f}};
    run.ads = "load-fail";
    run.ads_latency = 0.25;
    RunFrame a{1, {E::down(1, 396, 924), E::key_press("Left"), E::move(1, 397.125f, 923.5f)}, {}, SafeInsets{0, 0, 88, 21}};
    // A window's frame times (2880ths of a second) and ones that are not; places off the
    // eighths and off the canvas; a key named twice; a focus loss.
    RunFrame b{7, {E::up(1, 0.1f, -1), E::key_release("Left"), E::key_press("Keypad 5"), E::focus_lost()}, 20.0f / 2880, {}};
    RunFrame c{8, {}, 0.0123456f, {}};
    // Values at the edges of what is allowed: 1023 is the last pointer id and 0 the shortest frame
    // time. The key is the one frame 1 pressed, so a known name comes round again.
    RunFrame d{300, {E::down(1023, 1919.875f, 1e6f), E::key_press("Left")}, 0.0f, SafeInsets{0.3f, 1, 2, 3}};
    run.frames = {a, b, c, d};
    run.last_frame = 1000;
    return run;
}

TEST(RunFormat, WhatIsPackedUnpacksBitForBit) {
    // The smallest run tried: no frames, no settings. It still needs a build, because an empty one
    // is refused.
    RunRecord empty;
    empty.build = "b";
    empty.scene = "Wave";
    const RunRecord runs[] = {sample_run(), empty};
    for (const RunRecord& run : runs) {
        RunRecord back;
        std::string error;
        ASSERT_TRUE(unpack_run(pack_run(run), back, error)) << error;
        EXPECT_TRUE(back == run);
        std::string link = run_link(run, "https://example.org/play/", error, LinkMode::race);
        ASSERT_EQ(link.rfind("https://example.org/play/#race=", 0), 0u) << link;
        // Set to the other mode on purpose: the check for race below passes only if read_link
        // writes the mode.
        LinkMode mode = LinkMode::watch;
        RunRecord linked;
        ASSERT_TRUE(read_link(link, linked, mode, error)) << error;
        EXPECT_EQ(mode, LinkMode::race);
        EXPECT_TRUE(linked == run);
    }
}

TEST(RunFormat, AGameOfInputIsAFewBytesAFrame) {
    // A minute of taps on two buttons, at the pace of a person.
    RunRecord run;
    run.build = "0123456789ab";
    run.scene = "Wave";
    // The starts are 1, 13, 25 up to 3589, which is 300 taps, each with a press and a release five
    // frames later. That makes 600 frame records, so the limit of 1200 characters leaves less than
    // two characters a record.
    for (std::uint64_t f = 1; f <= 3600; f += 12)
        run.frames.push_back({f, {E::down(1 + f % 2, f % 24 ? 396 : 1524, 924)}, {}, {}}),
            run.frames.push_back({f + 5, {E::up(1 + f % 2, f % 24 ? 396 : 1524, 924)}, {}, {}});
    run.last_frame = 3600;
    std::string error;
    const std::string link = run_link(run, "", error);
    EXPECT_LT(link.size(), 1200u) << error;
}

TEST(Base64Url, ReadsWhatItWritesAndNamesWhatItCannot) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Base64 works in groups of three bytes, so lengths 0 to 5 meet each remainder (0, 1 or 2
    // bytes over) twice, the empty text included.
    for (std::size_t n = 0; n <= 5; ++n) {
        std::string back, error;
        ASSERT_TRUE(from_base64url(base64url(all.substr(0, n)), back, error)) << error;
        EXPECT_EQ(back, all.substr(0, n));
    }
    struct Bad {
        const char* text;
        const char* says;
    };
    // Five characters leave one over, and its 6 bits cannot fill a byte. "AB" is 12 bits for one
    // byte, and the 4 left over are 0001 where zeros are expected. Plus signs and padding belong
    // to ordinary base64, not to this form. Positions are counted from 1.
    for (const Bad& b : {Bad{"AAAAA", "length (5)"}, Bad{"AA+A", "character 3 ('+')"}, Bad{"AA=", "character 3"},
                         Bad{"AB", "bits past the end"}}) {
        std::string out, error;
        EXPECT_FALSE(from_base64url(b.text, out, error)) << b.text;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

// Each field of a packed run, broken, is named.
TEST(RunFormat, AHostileRunIsRefusedWithItsFieldNamed) {
    const std::string good = pack_run(sample_run());
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    // Packing has to carry a broken value through as it is, so that the refusal comes from
    // unpack_run, the side that reads bytes from elsewhere.
    auto with = [&](RunRecord r) { return pack_run(r); };
    RunRecord r = sample_run();
    std::vector<Case> cases;
    cases.push_back({"another game's bytes", "PK\x03\x04", "not a run of this game"});
    // The first four bytes are swapped for the same three letters and a version of 2; the rest
    // stays a good run, so only the version can be at fault.
    cases.push_back({"a newer version", std::string("EKR\x02") + good.substr(4), "version: this game reads runs of version 1, not 2"});
    cases.push_back({"trailing bytes", good + "x", "the end: 1 bytes more"});
    r.dt = 0;
    cases.push_back({"no frame time", with(r), "frame time: expected above 0 s"});
    r = sample_run();
    r.scene = "../../etc";
    cases.push_back({"a scene that is a path", with(r), "scene: '../../etc' has a character it may not"});
    r = sample_run();
    r.build = "";
    cases.push_back({"no build", with(r), "build: empty"});
    r = sample_run();
    r.settings = {{"Bad key", 1}};
    cases.push_back({"a settings key with a space", with(r), "settings: item 0: key"});
    r = sample_run();
    // The sample holds 3 keys already, and none of them is named K0 to K64, so the total is 3 + 65
    // = 68.
    for (int i = 0; i < 65; ++i) r.settings["K" + std::to_string(i)] = i;
    cases.push_back({"too many settings", with(r), "settings: 68 is more than 64"});
    r = sample_run();
    r.last_frame = 10;
    cases.push_back({"input past the last frame", with(r), "past the run's last frame"});
    r = sample_run();
    r.last_frame = RunLimits::frames + 1;
    // With the frames gone, the last frame number, one past the limit, is the only thing left to
    // refuse.
    r.frames.clear();
    cases.push_back({"a run of days", with(r), "last frame: 4194305 is more than 4194304"});
    r = sample_run();
    r.frames[0].events[0].pointer = 5000;
    cases.push_back({"a pointer past the ids", with(r), "input: frame 1: event 0: pointer: expected 0 to 1023"});
    r = sample_run();
    r.frames[0].events[0].x = std::numeric_limits<float>::infinity();
    cases.push_back({"a place that is no number", with(r), "input: frame 1: event 0: x: not a place"});
    r = sample_run();
    r.frames[1].dt = 5;
    cases.push_back({"a frame of five seconds", with(r), "frame times: run 1: expected from 0 to 1 s"});
    for (const Case& c : cases) {
        RunRecord out;
        std::string error;
        EXPECT_FALSE(unpack_run(c.bytes, out, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    // Cut anywhere, it says where it ends.
    for (std::size_t n = 0; n < good.size(); ++n) {
        RunRecord out;
        std::string error;
        ASSERT_FALSE(unpack_run(good.substr(0, n), out, error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

TEST(RunLink, EachLayerOfABadLinkIsNamed) {
    std::string bomb, error;
    // Zeros pack extremely well, so one byte more than the limit becomes a short link: it passes
    // the check on the text's length and is caught only while unpacking.
    ASSERT_TRUE(deflate_bytes(std::string(RunLimits::packed_bytes + 1, '\0'), bomb, error));
    std::string not_deflate;
    struct Case {
        std::string link;
        const char* says;
    };
    // The cases follow a link inwards: its mark, the length of its text, its alphabet, its
    // packing, and the size it unpacks to. Each one is sound up to the layer it breaks, so the
    // message must name that layer.
    const Case cases[] = {
        {"https://example.org/", "it has no #run= or #race="},
        {"https://example.org/#run=", "no run after 'run='"},
        {"#run=" + std::string(LinkLimits::text + 1, 'A'), "65537 characters long, more than 65536"},
        {"#run=ab*cd", "the link's text: character 3 ('*') is not base64url"},
        {"#run=" + base64url("not deflated at all"), "the link's data: its packing is broken"},
        {"#run=" + base64url(bomb), "the link's data: it unpacks to more than 1048576 bytes"},
        {"#run=" + base64url(bomb.substr(0, bomb.size() / 2)), "the link's data: it is cut short"},
    };
    for (const Case& c : cases) {
        RunRecord run;
        LinkMode mode;
        std::string why;
        EXPECT_FALSE(read_link(c.link, run, mode, why)) << c.link.substr(0, 40);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

TEST(RunLink, EveryKeptRecordingSurvivesTheTrip) {
    // The folder is read at run time, so a recording added there is covered with no change here.
    // Other kinds of file, and folders below this one, are passed over.
    for (const auto& f : std::filesystem::directory_iterator(test_data_dir() + "/input"))
        if (f.path().extension() == ".jsonl") expect_run_round_trip(f.path().string());
}

}  // namespace
}  // namespace ek::test

// A scene load frees what the scene before it made: its texts' textures, its bodies, its
// objects. Loading the levels over and over costs what loading them once does (under
// AddressSanitizer the same loads also show no leak at exit).
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "engine/physics/physics_system.h"
#include "engine/render/renderer.h"
#include "platform/graphics.h"
#include "support/game_fixture.h"
#include "support/program.h"

namespace ek::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapCounted = false;  // the sanitizer's allocator keeps its own books
#else
constexpr bool kHeapCounted = true;
#endif

struct Census {
    std::size_t textures, objects, bodies, contacts, heap;
};

class SceneMemory : public GameTest {
protected:
    // Each level of the game once, drawn, with a few frames played in each.
    void round() {
        for (const char* scene : {"Mainmenu", "Wave", "Boss"}) {
            ASSERT_TRUE(load(scene)) << scene;
            frames(20);
            std::vector<std::uint8_t> rgba;
            int w = 0, h = 0;
            ASSERT_TRUE(renderer_->read_pixels(rgba, w, h));
        }
    }
    Census census() {
        b2World& physics = impl_of(world).system<PhysicsSystem>().box2d();
        return {textures(world).live_count(), world.object_count(), static_cast<std::size_t>(physics.GetBodyCount()),
                static_cast<std::size_t>(physics.GetContactCount()), kHeapCounted ? mallinfo2().uordblks : 0};
    }
    Renderer* renderer_ = &attach_renderer(world);
};

TEST_F(SceneMemory, EveryLoadFreesWhatTheLastOneMade) {
    drawn();
    round();
    round();
    const Census after_two = census();
    for (int i = 0; i < 8; ++i) round();
    const Census after_ten = census();
    EXPECT_EQ(after_ten.textures, after_two.textures);
    EXPECT_EQ(after_ten.objects, after_two.objects);
    EXPECT_EQ(after_ten.bodies, after_two.bodies);
    EXPECT_EQ(after_ten.contacts, after_two.contacts);
    // Eight more rounds of 24 loads in all: a texture, a body or a list kept per load shows.
    EXPECT_LT(after_ten.heap, after_two.heap + (256u << 10)) << after_two.heap << " bytes after two rounds";
}

// The program itself: pause and Restart 300 times in the wave level, drawn as for a
// picture, and its peak memory is that of 10 restarts.
TEST(SceneMemoryRuns, ThreeHundredRestartsPeakAsTenDo) {
    const std::string dir = temp_dir("ek_restarts");
    ASSERT_FALSE(dir.empty());
    auto recording = [&](int restarts) {
        const std::string path = dir + "/restarts" + std::to_string(restarts) + ".jsonl";
        std::ofstream out(path);
        out << R"({"seed": 3, "dt": 0.016666668})" "\n";
        int f = 10;
        for (int i = 0; i < restarts; ++i, f += 10)
            for (auto [at, type, key] : {std::tuple{0, "key_down", "Escape"}, {1, "key_up", "Escape"},
                                         {3, "key_down", "R"}, {4, "key_up", "R"}})
                out << R"({"frame": )" << f + at << R"(, "events": [{"type": ")" << type << R"(", "key": ")" << key
                    << "\"}]}\n";
        out << R"({"last_frame": )" << f + 5 << "}\n";
        return path;
    };
    // The peak as the program measures its own (a fork's copy of this test before the exec
    // would count in the children's), in MiB.
    auto peak = [&](int restarts) {
        const std::string out = dir + "/timings";
        EXPECT_EQ(run_program("--headless --scene Wave --mute --timings --settings " + dir + "/s.json --screenshot " +
                                  dir + "/shot.png@1 --input " + recording(restarts) + " >" + out,
                              "ASAN_OPTIONS=quarantine_size_mb=0"),
                  0);
        const std::string line = slurp(out);
        const auto at = line.find("peak_memory_kib=");
        return at == std::string::npos ? -1.0 : std::stod(line.substr(at + 16)) / 1024.0;
    };
    const double ten = peak(10);
    ASSERT_GT(ten, 0);
    // 2 MiB or 3 %: the sanitizers' allocator, at four times the heap, keeps a little more
    // slack from run to run; a scene kept per restart costs over 100 MiB.
    EXPECT_LT(peak(300), ten + std::max(2.0, 0.03 * ten)) << "MiB at the peak, against " << ten << " for 10 restarts";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ek::test

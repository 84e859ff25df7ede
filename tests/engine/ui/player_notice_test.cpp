// The player is told, in the game's own letters and once each time it happens, that the
// settings cannot be saved; a store that saves, or keeps its settings in memory on
// purpose, tells nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/render/draw_list.h"
#include "engine/store/file_settings.h"
#include "engine/ui/player_notice.h"
#include "support/world_fixture.h"

namespace ek::test {
namespace {

class PlayerNoticeTest : public WorldTest {
protected:
    PlayerNoticeTest() {
        std::string t = ::testing::TempDir() + "ek_notice_XXXXXX";
        dir_ = mkdtemp(t.data());
        drawn();
        notice_ = &impl_of(world).system<PlayerNotice>();
    }
    ~PlayerNoticeTest() override { std::filesystem::remove_all(dir_); }
    // Writes fail while the store's folder is a file.
    void block(bool on) {
        std::filesystem::remove_all(dir_ + "/folder");
        if (on) std::ofstream(dir_ + "/folder") << "a file where the folder should be";
    }
    FileSettings& store() {
        block(true);
        auto s = std::make_unique<FileSettings>(dir_ + "/folder/settings.json", world.log());
        store_ = s.get();
        store_->set_clock([this] { return static_cast<double>(world.time()); });
        world.set_settings(std::move(s));
        return *store_;
    }
    // Frames with a setting changed in each, as the knight's health is; what was shown in each.
    std::vector<std::string> play(int n) {
        std::vector<std::string> seen;
        for (int i = 0; i < n; ++i) {
            world.settings().set_int("Frame", static_cast<int>(world.frame_count()));
            world.settings().flush();
            store_->wait_for_writes();
            frames(1);
            seen.push_back(notice_->shown());
        }
        return seen;
    }
    std::string dir_;
    PlayerNotice* notice_;
    FileSettings* store_ = nullptr;
};

const char* const kUnsaved = "Settings not saved: the disk said no. They last until the game is closed.";

TEST_F(PlayerNoticeTest, AStoreThatCannotSaveIsToldOnceEachTimeItStops) {
    store();
    const std::vector<std::string> seen = play(60 * 10);
    EXPECT_EQ(seen[0], kUnsaved);
    EXPECT_EQ(seen[60 * 5], kUnsaved);
    EXPECT_EQ(seen[60 * 7], "") << "gone after a few seconds";
    EXPECT_NEAR(static_cast<double>(std::count(seen.begin(), seen.end(), kUnsaved)), 60.0 * PlayerNotice::kSeconds, 1)
        << "shown once, while the writes go on failing";
    EXPECT_EQ(world.log().count_containing("told the player: "), 1u);

    block(false);
    store_->flush_and_wait();  // saved again: nothing to tell
    for (const std::string& s : play(10)) EXPECT_EQ(s, "");
    block(true);
    store_->flush_and_wait();
    EXPECT_EQ(play(1)[0], kUnsaved) << "told again when saving stops again";
    EXPECT_EQ(world.log().count_containing("told the player: "), 2u);
}

TEST_F(PlayerNoticeTest, TheLineIsDrawnOverTheGame) {
    store();
    play(2);
    ASSERT_FALSE(notice_->shown().empty());
    const auto& quads = impl_of(world).system<DrawList>().screen;
    ASSERT_EQ(quads.size(), 4u);  // the edge, the panel, the two lines
    const ScreenQuad &panel = quads[1], &news = quads[2];
    EXPECT_NE(news.texture, 0u);
    EXPECT_GT(news.w, 600);
    EXPECT_NEAR(news.x + news.w / 2, DrawList::canvas_width / 2, 1);
    // Between the touch buttons, above the banner, under a paused game's panel.
    EXPECT_GT(panel.x, 500);
    EXPECT_LT(panel.x + panel.w, 1420);
    EXPECT_GT(panel.y, 860);
    EXPECT_LT(panel.y + panel.h, 1020);
}

TEST_F(PlayerNoticeTest, SettingsKeptInMemoryOnPurposeTellNothing) {
    for (int i = 0; i < 30; ++i) {
        world.settings().set_int("Frame", i);
        world.settings().flush();
        frames(1);
        EXPECT_EQ(notice_->shown(), "");
    }
}

}  // namespace
}  // namespace ek::test

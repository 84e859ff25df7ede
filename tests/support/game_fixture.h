#pragma once
// The game's own data (data/) with a settings store of the test's own.
#include <filesystem>
#include <memory>

#include "engine/store/file_settings.h"
#include "support/world_fixture.h"

namespace ek::test {

class GameTest : public WorldTest {
protected:
    GameTest() {
        world.set_data_dir(source_dir() + "/data");
        std::string t = ::testing::TempDir() + "ek_game_XXXXXX";
        dir_ = mkdtemp(t.data());
    }
    ~GameTest() override {
        world.settings().flush_and_wait();  // no write of the store's may still be under way
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A file-backed store, so tests see what reaches the disk.
    FileSettings& use_file_settings() {
        auto s = std::make_unique<FileSettings>(dir_ + "/settings.json", world.log());
        FileSettings& r = *s;
        world.set_settings(std::move(s));
        return r;
    }

    std::string dir_;
};

}  // namespace ek::test

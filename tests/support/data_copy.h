#pragma once
// A data folder of a test's own: the shipped data/ linked file by file, beside the files
// the test writes (a new kind of enemy, a level that sends it, a file with a fault in it,
// a save made while the game runs).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/game_fixture.h"
#include "support/program.h"
#include "support/world_fixture.h"

namespace ek::test {

class DataCopy {
public:
    DataCopy() {
        namespace fs = std::filesystem;
        std::string t = ::testing::TempDir() + "ek_data_XXXXXX";
        dir_ = mkdtemp(t.data()) ? t : std::string();
        const fs::path from = source_dir() + "/data";
        for (const auto& e : fs::recursive_directory_iterator(from)) {
            const fs::path to = fs::path(dir_) / fs::relative(e.path(), from);
            if (e.is_directory()) fs::create_directories(to);
            else fs::create_symlink(e.path(), to);
        }
    }
    ~DataCopy() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    DataCopy(const DataCopy&) = delete;
    DataCopy& operator=(const DataCopy&) = delete;

    const std::string& dir() const { return dir_; }
    // Writes `text` as the file at `path` under the folder, in place of a shipped one.
    void write(const std::string& path, const std::string& text) const {
        const std::filesystem::path to = std::filesystem::path(dir_) / path;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::remove(to);
        std::ofstream(to) << text;
    }
    std::string read(const std::string& path) const { return slurp(dir_ + "/" + path); }

private:
    std::string dir_;
};

// The game's data in a folder of the test's own, edited as a level maker would.
class DataCopyTest : public GameTest {
protected:
    DataCopyTest() : data_(copy_.dir()) { world.set_data_dir(data_); }
    // Replaces the first `from` of a data file with `to`.
    void edit(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = read(file);
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << " has no " << from;
        write(file, text.replace(at, from.size(), to));
    }
    void write(const std::string& file, const std::string& text) { copy_.write(file, text); }
    std::string read(const std::string& file) const { return copy_.read(file); }

    DataCopy copy_;
    std::string data_;
};

}  // namespace ek::test

#pragma once
// A data folder of a test's own: the shipped data/ linked file by file, beside the files
// the test writes (a new kind of enemy, a level that sends it, a file with a fault in it).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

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

private:
    std::string dir_;
};

}  // namespace ek::test

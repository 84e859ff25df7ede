#pragma once
// Shared by the fuzz targets: a scratch data folder and a quiet world.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/app/runner.h"
#include "engine/core/world_impl.h"
#include "game/register.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/world.h"

namespace ek::fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A data folder of its own for this process, made once, holding what `copy` names from
// the game's data/ (templates, animators, layers.json, ...). Removed at exit.
inline const std::string& scratch_data(std::initializer_list<const char*> copy) {
    static const std::string dir = [&] {
        namespace fs = std::filesystem;
        std::string t = (fs::temp_directory_path() / "ek-fuzz-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        const fs::path data = fs::path(t) / "data";
        fs::create_directories(data / "scenes");
        fs::create_directories(data / "templates");
        for (const char* name : copy)
            fs::copy(fs::path(EK_SOURCE_DIR) / "data" / name, data / name,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        static const std::string root = t;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root, ec);
        });
        return data.string();
    }();
    return dir;
}

inline void register_types_once() {
    static const bool done = [] {
        register_engine_types();
        register_game_types();
        return true;
    }();
    (void)done;
}

// A world reading `data_dir`, its log kept to itself.
struct QuietWorld {
    explicit QuietWorld(const std::string& data_dir) {
        impl_of(world).data_dir = data_dir;
        world.log().set_echo(false);
        world.random().seed(1);
    }
    World world;
};

}  // namespace ek::fuzz

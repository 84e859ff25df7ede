// The settings file's writes: how long one whole write takes (temporary file, sync, rename,
// the folder's sync), which is also how much a kill can lose, against what a frame pays
// to hand a change to the writer and what a flush with nothing changed costs. Read the
// median rows; the file lives in the temporary folder, so its disk is the one measured.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/store/file_settings.h"
#include "platform/log.h"

namespace {

using namespace ek;

// A folder of its own for one benchmark, removed with it.
class TempFolder {
public:
    TempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "ek-settings-bench-XXXXXX").string();
        if (::mkdtemp(t.data())) path_ = t;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file() const { return path_ + "/settings.json"; }

private:
    std::string path_;
};

// A quiet settings file in a folder of its own.
struct Store {
    TempFolder dir;
    Log log = quiet_log();
    FileSettings settings{dir.file(), log};
    static Log quiet_log() {
        Log l;
        l.set_echo(false);
        return l;
    }
};

// The game's own table: the knight's health and its slider, the best score, the sound.
void fill(FileSettings& s, int n) {
    s.set_float("PlayerHealth", static_cast<float>(n % 100));
    s.set_float("HealthSlider", static_cast<float>(n % 100));
    s.set_int("HighScore", 1200);
    s.set_float("SoundVolume", 0.8f);
}

void BM_OneWrite(benchmark::State& state) {
    Store store;
    FileSettings& s = store.settings;
    int n = 0;
    for (auto _ : state) {
        fill(s, ++n);
        s.flush_and_wait();
    }
}
// Each repetition one write, so that the median is the median write.
BENCHMARK(BM_OneWrite)->Iterations(1)->Repetitions(300)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// With the game's few keys, and with as many keys as a settings file may hold: a change
// costs a frame little whatever the file holds.
void BM_FrameHandsAChangeOver(benchmark::State& state) {
    Store store;
    FileSettings& s = store.settings;
    for (int k = 4; k < state.range(0); ++k) s.set_int("Key" + std::to_string(k), k);
    s.flush_and_wait();
    int n = 0;
    for (auto _ : state) {
        fill(s, ++n);
        s.flush();
    }
    s.flush_and_wait();
    state.counters["writes"] = static_cast<double>(s.writes());
}
BENCHMARK(BM_FrameHandsAChangeOver)
    ->Arg(4)
    ->Arg(static_cast<int>(kMaxSettingKeys))
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_FrameFlushesNothing(benchmark::State& state) {
    Store store;
    FileSettings& s = store.settings;
    fill(s, 1);
    s.flush_and_wait();
    for (auto _ : state) s.flush();
}
BENCHMARK(BM_FrameFlushesNothing)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

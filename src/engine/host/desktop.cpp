// The desktop side of the host: the environment, fontconfig, a plain loop.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/host/host.h"

namespace ek::host {

namespace {

// The file of the best match for a family ("DejaVu Sans"), or "" when there is none.
std::string find_font_file(const std::string& family) {
    std::string out;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return out;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                out = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return out;
}

bool set(const char* name) {  // `DISPLAY= emberkeep` means no display too
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

bool has_display() { return set("DISPLAY") || set("WAYLAND_DISPLAY"); }

std::string default_data_dir() {
    if (const char* env = std::getenv("EMBERKEEP_DATA"); env && *env) return env;
    return EK_SOURCE_DIR "/data";
}

bool is_source_data(const std::string& dir) {
    std::error_code ec;
    return std::filesystem::equivalent(dir, EK_SOURCE_DIR "/data", ec);
}

std::string font_file() { return find_font_file("DejaVu Sans"); }

bool trusts_command_line() { return true; }
bool has_threads() { return true; }
bool is_ios() { return false; }
bool paces_frames() { return false; }
bool sizes_window() { return true; }

// The process's own high-water mark (getrusage would count the copy of the parent that a
// fork made before the exec).
std::uint64_t peak_memory_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

void mark_phase(const char*) {}
void vibrate(int) {}
void keep_screen_awake(bool) {}
void suspend_sound(bool) {}
bool sound_may_start() { return true; }
bool has_keyboard() { return true; }
Insets safe_insets() { return {}; }

void start_failed(int) {}  // the status and the lines on stderr say it
bool share_run(const std::string&, std::function<void(ShareOutcome, const std::string&)>) { return false; }
bool page_run(PageRun&) { return false; }

int run_frames(Run run) {
    for (int step = run.start(); step != start_done; step = run.start())
        if (step != start_more) return step;
    while (run.frame()) {
    }
    return run.done();
}

}  // namespace ek::host

#include "engine/app/runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>
#include <type_traits>

#include "engine/ad_service/simulated_ads.h"
#include "engine/app/open_settings.h"
#include "engine/app/shared_play.h"
#include "engine/app/state_dump.h"
#include "engine/app/timings.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_file.h"
#include "engine/core/events.h"
#include "engine/data/json_read.h"
#include "engine/data/reload.h"
#include "engine/core/world_impl.h"
#include "engine/input/input_system.h"
#include "engine/workbench/frame_gate.h"
#include "engine/workbench/workbench.h"
#include "engine/render/renderer.h"
#include "engine/render/draw_list.h"
#include "engine/share/build_id.h"
#include "engine/share/run_link.h"
#include "engine/share/share_system.h"
#include "engine/ui/debug_overlay.h"
#include "engine/ui/player_notice.h"
#include "engine/ui/ui_system.h"
#include "engine/host/folder_watch.h"
#include "engine/host/host.h"
#include "platform/float_chars.h"

namespace ek {

namespace {

volatile std::sig_atomic_t g_quit = 0;
void on_signal(int) { g_quit = 1; }

// Digits only: strtoull would take " -1" (a space, then a minus) as 2^64 - 1.
bool parse_u64(const std::string& s, std::uint64_t& out) {
    const char* last = s.data() + s.size();
    const auto [end, ec] = std::from_chars(s.data(), last, out);
    return !s.empty() && s[0] != '-' && ec == std::errc() && end == last;
}

bool env_set(const char* name) {  // `SDL_AUDIODRIVER= emberkeep` means unset too
    const char* v = std::getenv(name);
    return v && *v;
}

// A path or name from the command line, fit for an error line.
std::string shown(const std::string& s) { return printable(s); }

// "PlayerHealth = 50 (integer)" or "PlayerHealth = 50.0 (float)": what --set stored, so a
// value read as the other kind (and so ignored) is plain to see.
std::string stored_setting(const Settings& settings, const std::string& assignment) {
    const std::string key = assignment.substr(0, assignment.find('='));
    if (!settings.has(key)) return key + " was not stored";
    if (settings.get_int(key, 0) == settings.get_int(key, 1)) return key + " = " + std::to_string(settings.get_int(key, 0)) + " (integer)";
    const float v = settings.get_float(key, 0);
    // Plain digits where they stay short (100000.0, not 1e+05).
    std::string text = float_text(v, std::fabs(v) < 1e7f);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return key + " = " + text + " (float)";
}

struct CodePlayer {
    std::vector<std::string> skills;
    AutoplayMaker make;
};
CodePlayer& code_player() {
    static CodePlayer player;
    return player;
}
}  // namespace

void set_autoplay(std::vector<std::string> skills, AutoplayMaker make) {
    code_player() = {std::move(skills), std::move(make)};
}

std::string usage() {
    std::string skills = join_names(code_player().skills);
    if (skills.empty()) skills = "none";
    return "usage: emberkeep [--scene NAME] [--headless] [--frames N] [--dt S] [--seed N] [--settings PATH]\n"
           "                 [--set KEY=VALUE]... [--input FILE] [--record FILE] [--mute] [--sound-out FILE] [--timings]\n"
           "                 [--autoplay] [--autoplay-skill SKILL] [--watch | --no-watch]\n"
           "                 [--dump-events FILE] [--dump-state FILE] [--screenshot FILE[@FRAME]] [--data DIR]\n"
           "                 [--ads ok|no-init|init-fail|load-fail|show-fail|skip] [--ads-latency SECONDS]\n"
           "                 [--share] [--run LINK|FILE | --race LINK|FILE]\n"
           "  SKILL: how the code player plays: " + skills + " (the first is the default)\n";
}

namespace {

// The words of a command line, a flag and then its values; each read says what was wrong
// in `error` and answers false.
class ArgReader {
public:
    ArgReader(int argc, const char* const* argv, std::string& error) : argc_(argc), argv_(argv), error_(error) {}

    // The next flag, false past the last.
    bool next() {
        if (++i_ >= argc_) return false;
        flag_ = argv_[i_];
        return true;
    }
    const std::string& flag() const { return flag_; }

    bool fail(std::string error) {
        error_ = std::move(error);
        return false;
    }
    bool value(std::string& out) {
        if (i_ + 1 >= argc_) return fail(flag_ + " needs a value");
        out = argv_[++i_];
        return true;
    }
    // A name or a path: an empty one would quietly mean the default (the first scene,
    // the player's own settings file), so it is refused.
    bool named(std::string& out, const char* what) {
        if (!value(out)) return false;
        if (out.empty()) return fail(flag_ + ": empty " + what);
        return true;
    }
    // A whole number that is not negative.
    bool count(std::optional<std::uint64_t>& out, const char* what) {
        std::string text;
        if (!value(text)) return false;
        std::uint64_t n;
        if (!parse_u64(text, n)) return fail(flag_ + ": " + what + ": '" + shown(text) + "'");
        out = n;
        return true;
    }
    // A number of seconds, read as the float or double it is kept in, that `fits` takes.
    template <class T>
    bool seconds(T& out, bool (*fits)(T), const char* expected) {
        std::string text;
        if (!value(text)) return false;
        char* end = nullptr;
        T s;
        if constexpr (std::is_same_v<T, float>) s = std::strtof(text.c_str(), &end);
        else s = std::strtod(text.c_str(), &end);
        if (text.empty() || *end || !fits(s))
            return fail(flag_ + ": expected " + expected + ", got '" + shown(text) + "'");
        out = s;
        return true;
    }

private:
    int argc_;
    const char* const* argv_;
    std::string& error_;
    int i_ = 0;
    std::string flag_;
};

bool read_skill(ArgReader& in, RunConfig& cfg) {
    std::string v;
    if (!in.value(v)) return false;
    const auto& skills = code_player().skills;
    if (std::find(skills.begin(), skills.end(), v) == skills.end())
        return in.fail("--autoplay-skill: expected one of " +
                       (skills.empty() ? std::string("(none)") : join_names(skills)) + ", got '" + shown(v) + "'");
    cfg.autoplay = true;
    cfg.autoplay_skill = v;
    return true;
}

bool read_assignment(ArgReader& in, RunConfig& cfg) {
    std::string v, error;
    if (!in.value(v)) return false;
    MemorySettings probe;
    if (!apply_assignment(probe, v, error)) return in.fail("--set: " + error);
    cfg.assignments.push_back(v);
    return true;
}

bool read_screenshot(ArgReader& in, RunConfig& cfg) {
    std::string v;
    if (!in.value(v)) return false;
    auto at = v.rfind('@');
    std::uint64_t n = 0;
    if (at != std::string::npos && (!parse_u64(v.substr(at + 1), n) || n == 0))
        return in.fail("--screenshot: expected FILE or FILE@FRAME with FRAME from 1, got '" + shown(v) + "'");
    cfg.screenshot = v.substr(0, at);
    if (cfg.screenshot.empty()) return in.fail("--screenshot: no file name in '" + shown(v) + "'");
    if (at != std::string::npos) cfg.screenshot_frame = n;
    else cfg.screenshot_frame.reset();
    return true;
}

bool read_ads_mode(ArgReader& in, RunConfig& cfg) {
    std::string v;
    if (!in.value(v)) return false;
    AdsMode mode;
    if (!parse_ads_mode(v, mode))
        return in.fail("--ads: expected one of " + join_names(ads_mode_names()) + ", got '" + shown(v) + "'");
    cfg.ads = v;
    return true;
}

// One flag and its values.
bool read_option(ArgReader& in, RunConfig& cfg) {
    const std::string& a = in.flag();
    if (a == "--headless") cfg.headless = true;
    else if (a == "--autoplay") cfg.autoplay = true;
    else if (a == "--autoplay-skill") return read_skill(in, cfg);
    else if (a == "--mute") cfg.mute = true;
    else if (a == "--timings") cfg.timings = true;
    else if (a == "--watch") cfg.watch = true;
    else if (a == "--no-watch") cfg.watch = false;
    else if (a == "--help" || a == "-h") return in.fail("help");
    else if (a == "--scene") return in.named(cfg.scene, "scene name");
    else if (a == "--frames") return in.count(cfg.frames, "not a whole number of frames");
    else if (a == "--dt")
        return in.seconds<float>(
            cfg.dt, [](float dt) { return dt > 0.0f && dt <= 1.0f; }, "seconds per frame in (0, 1]");
    else if (a == "--seed") return in.count(cfg.seed, "not a whole number");
    else if (a == "--settings") return in.named(cfg.settings_path, "path");
    else if (a == "--set") return read_assignment(in, cfg);
    else if (a == "--dump-events") return in.named(cfg.dump_events, "path");
    else if (a == "--input") return in.named(cfg.input_file, "path");
    else if (a == "--record") return in.named(cfg.record_file, "path");
    else if (a == "--screenshot") return read_screenshot(in, cfg);
    else if (a == "--sound-out") return in.named(cfg.sound_out, "path");
    else if (a == "--dump-state") return in.named(cfg.dump_state, "path");
    else if (a == "--ads") return read_ads_mode(in, cfg);
    else if (a == "--ads-latency")
        return in.seconds<double>(
            cfg.ads_latency, [](double s) { return s >= 0.0 && s <= 3600.0; }, "seconds from 0 to 3600");
    else if (a == "--data") return in.named(cfg.data_dir, "path");
    else if (a == "--share") cfg.share = true;
    else if (a == "--run" || a == "--race") {
        if (!cfg.shared_run.empty()) return in.fail(a + ": one shared run at a time");
        cfg.race = a == "--race";
        return in.named(cfg.shared_run, "link or file");
    }
    else return in.fail("unknown option '" + shown(a) + "'");
    return true;
}

}  // namespace

void reload_saved_file(World& world, const std::string& file) {
    const ReloadResult r = reload_data_file(world, file);
    if (auto* input = impl_of(world).find_system<InputSystem>()) input->record_reload(file, r.hash);
}

bool parse_args(int argc, const char* const* argv, RunConfig& cfg, std::string& error) {
    ArgReader in(argc, argv, error);
    while (in.next())
        if (!read_option(in, cfg)) return false;
    if (cfg.mute && !cfg.sound_out.empty()) {
        error = "--sound-out: nothing is heard with --mute";
        return false;
    }
    if (!cfg.shared_run.empty() && !cfg.race && (!cfg.input_file.empty() || cfg.autoplay)) {
        error = std::string("--run: a watched run plays its own input, not ") + (cfg.autoplay ? "the code player's" : "--input's");
        return false;
    }
    return true;
}

namespace {
double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

FrameLoop::FrameLoop(World& world, const RunConfig& cfg, Renderer* renderer, FrameDriver driver)
    : world_(world), cfg_(cfg), renderer_(renderer), driver_(std::move(driver)),
      input_(impl_of(world).find_system<InputSystem>()) {}

bool FrameLoop::step() { return step(true); }

bool FrameLoop::step_unshown() {
    if (renderer_) renderer_->set_presenting(false);
    const bool go = step(false);
    if (renderer_) renderer_->set_presenting(true);
    return go;
}

void FrameLoop::show_again() {
    if (input_) input_->poll_window();  // what the window's controls take, they take now
    impl_of(world_).redraw();
    pace(renderer_ && renderer_->windowed());
}

float FrameLoop::next_frame_time() {
    if (input_ && input_->advance_replay(frames_ + 1) == ReplayReader::Status::ok)
        if (auto recorded = input_->replay_frame_time(frames_ + 1)) return *recorded;
    return cfg_.dt;
}

bool FrameLoop::step(bool shown) {
    if ((cfg_.frames && frames_ >= *cfg_.frames) || g_quit || impl_of(world_).quit_requested) return false;
    float dt = cfg_.dt;
    bool windowed = renderer_ && renderer_->windowed();
    if (windowed) {
        // The real time since the last frame, in whole refreshes of the screen (frame_clock.h).
        double t = now_seconds();
        if (last_ >= 0) dt = clock_.take(t - last_);
        last_ = t;
    }
    // Paused by the workbench: the window still answers, the game stands still.
    const FrameGate::Turn turn = gate_ ? gate_->take() : FrameGate::Turn::step;
    if (turn == FrameGate::Turn::hold) {
        if (held_) held_();
        pace(windowed);
        return true;
    }
    if (input_) {
        // The recording is read up to this frame: a headless run waits for its line.
        switch (input_->advance_replay(frames_ + 1)) {
        case ReplayReader::Status::ok: break;
        case ReplayReader::Status::failed:
            std::fprintf(stderr, "emberkeep: --input: %s\n", input_->replay_error().c_str());
            exit_code_ = 2;
            return false;
        case ReplayReader::Status::stopped: return false;
        }
        // A replay ends where its recording ended, unless --frames says otherwise.
        if (auto last = input_->replay_last_frame(); last && !cfg_.frames && !windowed && frames_ >= *last) return false;
        // A recording made in real time replays with the frame times it had.
        if (auto recorded = input_->replay_frame_time(frames_ + 1)) dt = *recorded;
        // The files saved while it was recorded load before the same frame: the data folder
        // should hold what they held then.
        for (const RecordedReload& r : input_->take_replay_reloads()) {
            const ReloadResult got = reload_data_file(world_, r.file);
            input_->record_reload(r.file, got.hash);
            if (got.hash != r.hash)
                input_->replay_data_differs(r.file + " before frame " + std::to_string(frames_ + 1) +
                                            " is not what the recorded run loaded");
        }
    }
    if (turn == FrameGate::Turn::fixed_step) dt = World::fixed_delta;
    if (driver_ && driving_ && !driver_(world_) && !windowed) return false;
    if (before_step_) before_step_(dt);
    world_.step_frame(dt);  // the renderer shows the frame in its drawing phase
    last_dt_ = dt;
    ++frames_;
    if (cfg_.screenshot_frame && *cfg_.screenshot_frame == frames_ && !shot_) shoot();
    if (shown) pace(windowed);
    return true;
}

// Without vsync, or in a frame that showed nothing new, a window would spin: hold it near
// 60 frames a second.
void FrameLoop::pace(bool windowed) const {
    if (windowed && (!renderer_->vsync() || !renderer_->presented()) && !host::paces_frames()) {
        double spare = 1.0 / 60.0 - (now_seconds() - last_);
        if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
    }
}

bool FrameLoop::shoot() {
    shot_ = true;
    std::string err;
    if (!renderer_ || !renderer_->save_png(cfg_.screenshot, err)) {
        std::fprintf(stderr, "emberkeep: --screenshot: %s\n", renderer_ ? printable(err).c_str() : "nothing is drawn");
        shot_failed_ = true;
    }
    return !shot_failed_;
}

bool FrameLoop::finish() {
    if (cfg_.screenshot.empty() || shot_) return !shot_failed_;
    if (cfg_.screenshot_frame)
        std::fprintf(stderr, "emberkeep: --screenshot: the run ended after frame %llu, before frame %llu; taken now\n",
                     static_cast<unsigned long long>(frames_), static_cast<unsigned long long>(*cfg_.screenshot_frame));
    return shoot();
}

namespace {

// A run from start-up to its end. It lives on the heap: in the browser the frames run
// after run() has returned.
struct Session {
    RunConfig cfg;
    bool demo = false;
    // Made before the world and closed after it: the world's sounds go here to the end.
    // --sound-out pulls the mix into a file frame by frame instead of opening a device. The
    // program's sessions share it: the device opens once, and the tune plays on.
    std::shared_ptr<AudioOutput> audio_out;
    SoundFile sound_file;
    StartTimings timings;
    bool windowed = false;
    World world;
    std::FILE* events_file = nullptr;
    std::unique_ptr<EventLog> events;
    std::unique_ptr<FrameLoop> loop;
    Renderer* renderer = nullptr;  // none headless, unless a screenshot is due
    host::FolderWatch watch;
    // A shared run to watch or race, or a link that could not be played (null: none).
    SharedStart shared_start;
    std::unique_ptr<SharedPlay> shared;
    // The settings a replayed recording began with, for a run that keeps its settings in memory.
    std::optional<SettingsMap> replay_settings;

    Session(const RunConfig& c, SharedStart start, std::shared_ptr<AudioOutput> audio)
        : cfg(c), audio_out(std::move(audio)), shared_start(std::move(start)) {
        // The run is played as it began: its scene, seed, frame time and ad service.
        if (const auto& run = shared_start.run; run && shared_start.mode != SharedStart::Mode::fault) {
            cfg.scene = run->scene;
            cfg.seed = run->seed;
            cfg.dt = run->dt;
            cfg.ads = run->ads;
            cfg.ads_latency = run->ads_latency;
        }
    }
    ~Session() { close_events(); }

    // Detaches and closes the event dump; false if it lost lines.
    bool close_events() {
        if (!events_file) return true;
        WorldImpl& w = impl_of(world);
        w.log.set_sink(nullptr);
        w.remove_listener(*events);
        bool ok = events->finish();
        ok = std::fclose(events_file) == 0 && ok;
        events_file = nullptr;
        if (!ok) std::fprintf(stderr, "emberkeep: --dump-events: cannot write %s\n", shown(cfg.dump_events).c_str());
        return ok;
    }

    // The screen's notch and corners, as the host measures them now, for the UI's layout.
    void take_safe_insets() {
        const host::Insets in = host::safe_insets();
        const float cw = DrawList::canvas_width, ch = DrawList::canvas_height;
        if (auto* input = impl_of(world).find_system<InputSystem>())
            input->set_device_insets({in.left * cw, in.top * ch, in.right * cw, in.bottom * ch});
    }
    // Everything before the first frame, a step at a time (host::Run::start):
    // host::start_more while steps remain, host::start_done once the frames may run, else
    // the exit code. What the steps have done of it so far, 0 to 1.
    int start();
    float started() const;
    // The whole start at once (a next session, within a frame): go_on or the exit code.
    int start_whole();
    // One frame; false once the run is over.
    bool frame() {
        take_safe_insets();
        // Between frames: a saved scene is built again before the next one.
        if (watch.watching())
            for (const std::string& file : watch.changed()) reload_saved_file(world, file);
        if (!(shared ? shared->frame(*loop) : loop->step())) return false;
        if (!timings.first_frame_done()) timings.first_frame();
        if (!cfg.sound_out.empty()) sound_file.add(*audio_out, loop->last_dt());
        return true;
    }
    // After the last frame (or none): the screenshot, the dumps, the settings; the exit code.
    int finish(int code);
    // The state dump; in a race, the ghost's world's beside it ("ghost").
    nlohmann::json full_state() {
        nlohmann::json d = state_dump(world);
        if (Ghost* ghost = shared ? shared->ghost() : nullptr) ghost->as_ghost([&] { d["ghost"] = state_dump(ghost->world()); });
        return d;
    }
    // What the one watching asked to play next, once.
    std::optional<SharedStart> next_start() { return shared ? shared->next() : std::nullopt; }
    // Ends this session for the next one: the event dump and the recording are closed.
    void end_for_next() {
        close_events();
        if (auto* input = impl_of(world).find_system<InputSystem>()) input->finish_recording(loop->frames_run());
    }

    // A step of the start answers go_on (the next step follows), again (this one has more
    // to do) or the exit code that ends the run.
    static constexpr int go_on = -1, again = -3;

private:
    struct StartStep {
        const char* name;  // the phase of --timings
        int (Session::*run)();
    };
    static const StartStep start_steps[];
    std::size_t next_step_ = 0;
    bool step_begun_ = false;
    std::uint64_t seed_ = 0;
    int first_picture_ = 0;  // the textures the first picture draws, as gathered

    int choose_display();
    int open_dumps_and_input();
    int open_event_dump();
    int open_input();
    int load_overlays();
    int open_ad_service();
    int open_renderer();
    int open_player_settings();
    int open_sound();
    int start_first_scene();
    int gather_first_picture();
    int make_first_picture();
    void watch_data();
};

// The steps of the start, in order. The first scene's picture is made a texture a step,
// so that in the browser no task of the start keeps the page from answering for long.
const Session::StartStep Session::start_steps[] = {
    {"the display", &Session::choose_display},
    {"the dumps and the input", &Session::open_dumps_and_input},
    {"the art", &Session::load_overlays},
    {"the ad service", &Session::open_ad_service},
    {"the window", &Session::open_renderer},  // headless runs draw only for a screenshot
    {"the settings", &Session::open_player_settings},
    {"the sounds", &Session::open_sound},
    {"the first scene", &Session::start_first_scene},
    {"the first picture", &Session::gather_first_picture},
    {"the first picture", &Session::make_first_picture},
};

int Session::start() {
    constexpr std::size_t count = std::size(start_steps);
    if (next_step_ >= count) return host::start_done;
    const StartStep& step = start_steps[next_step_];
    const bool same_phase = next_step_ > 0 && std::strcmp(start_steps[next_step_ - 1].name, step.name) == 0;
    if (!std::exchange(step_begun_, true) && !same_phase) timings.begin(step.name);
    const int code = (this->*step.run)();
    if (code == again) return host::start_more;
    if (code != go_on) {
        next_step_ = count;
        return code;
    }
    step_begun_ = false;
    if (++next_step_ < count) return host::start_more;
    timings.begin("the first frame");
    return host::start_done;
}

int Session::start_whole() {
    for (;;) {
        const int step = start();
        if (step == host::start_done) return go_on;
        if (step != host::start_more) return step;
    }
}

float Session::started() const {
    constexpr float count = std::size(start_steps);
    float part = 0;
    if (next_step_ < std::size(start_steps) && start_steps[next_step_].run == &Session::make_first_picture &&
        first_picture_ > 0 && renderer)
        part = 1.0f - static_cast<float>(renderer->textures_to_make()) / static_cast<float>(first_picture_);
    return std::min(1.0f, (static_cast<float>(next_step_) + part) / count);
}

int Session::choose_display() {
    bool has_display = host::has_display();
    windowed = !cfg.headless && has_display;
    demo = !cfg.headless && !has_display;
    if (cfg.autoplay && !code_player().make) {
        std::fprintf(stderr, "emberkeep: --autoplay: this program has no code player\n");
        return 2;
    }
    if (demo) {
        cfg.autoplay = static_cast<bool>(code_player().make);  // the demo plays itself
        // No window to open: run ten seconds of the game headless and leave a picture of it.
        cfg.headless = true;
        if (!cfg.frames) cfg.frames = 600;
        if (cfg.screenshot.empty()) {
            std::error_code ec;
            auto dir = std::filesystem::temp_directory_path(ec);
            cfg.screenshot = (ec ? std::filesystem::path(".") : dir).append("emberkeep-demo.png").string();
        }
        std::fprintf(stderr, "emberkeep: no display found; running a short headless demo instead (%llu frames)\n",
                     static_cast<unsigned long long>(*cfg.frames));
    }
    WorldImpl& w = impl_of(world);
    w.data_dir = cfg.data_dir.empty() ? host::default_data_dir() : cfg.data_dir;
    if (shared_start.from_link) shared = std::make_unique<SharedPlay>(shared_start, world, windowed);
    w.find_font = host::font_file;  // looked up when a text first needs it
    w.ios = host::is_ios();
    return go_on;
}

int Session::open_dumps_and_input() {
    seed_ = cfg.seed ? *cfg.seed : static_cast<std::uint64_t>(std::time(nullptr));
    if (int code = open_event_dump(); code != go_on) return code;
    if (struct stat st {}; !cfg.settings_path.empty() && ::stat(cfg.settings_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "emberkeep: --settings: %s is not a regular file\n", shown(cfg.settings_path).c_str());
        return 2;
    }
    return open_input();
}

int Session::load_overlays() {
    WorldImpl& w = impl_of(world);
    w.system<DebugOverlay>();
    w.system<PlayerNotice>();
    return go_on;
}

int Session::open_ad_service() {
    SimulatedAds& ad_service = impl_of(world).system<SimulatedAds>();
    AdsMode ads_mode = AdsMode::ok;
    parse_ads_mode(cfg.ads, ads_mode);
    ad_service.set_mode(ads_mode);
    ad_service.set_latency(cfg.ads_latency);
    return go_on;
}

// The event dump opens before anything can log (the art loads with the first system
// that draws), so that every line reaches it.
int Session::open_event_dump() {
    if (cfg.dump_events.empty()) return go_on;
    WorldImpl& w = impl_of(world);
    events_file = std::fopen(cfg.dump_events.c_str(), "wb");
    if (!events_file) {
        std::fprintf(stderr, "emberkeep: --dump-events: cannot write %s: %s\n", shown(cfg.dump_events).c_str(),
                     std::strerror(errno));
        return 1;
    }
    events = std::make_unique<EventLog>(w, events_file);
    w.add_listener(*events);
    w.log.set_sink([this](const LogLine& l) { events->log_line(l.level == LogLevel::error, l.text); });
    return go_on;
}

// The recording to replay (which may bring its seed) and the one to make; the random
// generator is seeded here.
int Session::open_input() {
    WorldImpl& w = impl_of(world);
    InputSystem& input_system = w.system<InputSystem>();
    if (!cfg.input_file.empty()) {
        std::string err;
        std::signal(SIGINT, on_signal);  // a pipe may keep the start waiting for its first line
        std::signal(SIGTERM, on_signal);
        if (!input_system.load_replay(cfg.input_file, err, !windowed, [] { return g_quit != 0; })) {
            std::fprintf(stderr, "emberkeep: --input: %s\n", err.c_str());
            return 2;
        }
        // A recording replays the run it kept: its seed, frame time, first scene and the
        // settings it began with, unless the command line says otherwise.
        if (!cfg.seed && input_system.replay_seed()) seed_ = *input_system.replay_seed();
        const RunHead& head = *input_system.replay_head();
        if (cfg.scene.empty()) cfg.scene = head.scene;
        else if (!head.scene.empty() && head.scene != cfg.scene)
            std::fprintf(stderr, "emberkeep: --input: recorded from the scene %s, replayed from %s as --scene says\n",
                         head.scene.c_str(), cfg.scene.c_str());
        replay_settings = head.settings;
    }
    w.random.seed(seed_);
    if (std::string err; shared && !shared->prepare(err)) {
        std::fprintf(stderr, "emberkeep: --run: %s\n", err.c_str());
        return 2;
    }
    return go_on;
}

int Session::open_renderer() {
    if (!windowed && cfg.screenshot.empty()) return go_on;
    RendererOptions ro;
    ro.target = windowed ? RendererOptions::Target::window : RendererOptions::Target::surface;
    // Smaller than the art's picture, the art loses pixels and the labels run into each other.
    if (windowed && host::sizes_window()) {
        ro.min_width = DrawList::picture_width;
        ro.min_height = DrawList::picture_height;
    }
    try {
        renderer = &attach_renderer(world, ro);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "emberkeep: %s\n", e.what());
        return 1;
    }
    return go_on;
}

// The player's own settings are read and written by their own games only: a headless run
// without --settings (a test, a soak run, the demo) and a page opened from a link start
// with none and keep them in memory, so that they play the same whatever the player's
// file holds and never write it.
int Session::open_player_settings() {
    // A run from a link plays with the settings it began with, in memory: nothing it does
    // is written to the player's own.
    if (std::unique_ptr<Settings> from_link = shared ? shared->settings() : nullptr) {
        if (!cfg.assignments.empty()) std::fprintf(stderr, "emberkeep: --set: a shared run keeps the settings it began with\n");
        world.set_settings(std::move(from_link));
        return go_on;
    }
    std::unique_ptr<Settings> settings;
    if (cfg.settings_in_memory || (!windowed && cfg.settings_path.empty())) {
        settings = replay_settings ? std::make_unique<MemorySettings>(*replay_settings) : std::make_unique<MemorySettings>();
    } else {
        std::string refused;
        settings = open_settings(cfg.settings_path, impl_of(world).log, refused);
        if (!settings) {
            std::fprintf(stderr, "emberkeep: --settings: %s\n", shown(refused).c_str());
            return 2;
        }
    }
    for (const std::string& a : cfg.assignments) {
        std::string err;
        if (apply_assignment(*settings, a, err))
            std::fprintf(stderr, "emberkeep: --set: %s\n", stored_setting(*settings, a).c_str());
    }
    world.set_settings(std::move(settings));
    return go_on;
}

// The sounds are read (and their errors logged) whether or not they are heard, so a
// muted run logs what a loud one does. The device opens with the first sound.
// Headless runs (tests, soak runs, the demo) are heard only where SDL_AUDIODRIVER asks
// for a device: no search for sound hardware, and its complaints, on a machine with none.
int Session::open_sound() {
    AudioSystem& audio = impl_of(world).system<AudioSystem>();
    if (!cfg.sound_out.empty()) {
        std::string err;
        if (!sound_file.open(cfg.sound_out, audio.bank().rate, err)) {
            std::fprintf(stderr, "emberkeep: --sound-out: cannot write %s: %s\n", shown(cfg.sound_out).c_str(), err.c_str());
            return 1;
        }
        audio.attach(audio_out.get());
    } else if (!cfg.mute && (windowed || env_set("SDL_AUDIODRIVER"))) {
        audio.attach(audio_out.get());
    }
    return go_on;
}

int Session::start_first_scene() {
    const std::vector<std::string>& order = world.build_order();
    std::string first = !cfg.scene.empty() ? cfg.scene : (order.empty() ? std::string() : order.front());
    if (first.empty()) {
        impl_of(world).log.error("no scene to start: the build order is empty and no --scene was given");
        return finish(1);
    }
    // The run is kept from here, as a recording keeps it: how it began, then its input.
    RunRecord head;
    head.build = build_id();
    head.seed = seed_;
    head.dt = cfg.dt;
    head.scene = first;
    head.settings = world.settings().values();
    head.ads = cfg.ads;
    head.ads_latency = cfg.ads_latency;
    WorldImpl& w = impl_of(world);
    w.system<ShareSystem>().keep(head);
    if (!cfg.record_file.empty() && !w.system<InputSystem>().start_recording(cfg.record_file, head_of(head), windowed)) {
        std::fprintf(stderr, "emberkeep: --record: cannot write %s: %s\n", shown(cfg.record_file).c_str(),
                     std::strerror(errno));
        return 1;
    }
    if (!world.load_scene_now(first)) return finish(1);
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    FrameDriver driver;
    if (cfg.autoplay) {
        std::string skill = cfg.autoplay_skill;
        if (skill.empty() && !code_player().skills.empty()) skill = code_player().skills.front();
        driver = code_player().make(skill, seed_);
    }
    loop = std::make_unique<FrameLoop>(world, cfg, renderer, std::move(driver));
    if (std::string err; shared && !shared->begin(*loop, err)) {
        std::fprintf(stderr, "emberkeep: --race: %s\n", err.c_str());
        return finish(2);
    }
    watch_data();
    if (renderer) attach_workbench(world, *renderer, *loop);  // the desktop's, behind F2
    return go_on;
}

int Session::gather_first_picture() {
    if (renderer) first_picture_ = renderer->gather_first_picture();
    return go_on;
}

int Session::make_first_picture() {
    if (!renderer) return go_on;
    renderer->make_next_texture();
    return renderer->textures_to_make() > 0 ? again : go_on;
}

void Session::watch_data() {
    const std::string& dir = impl_of(world).data_dir;
    if (!cfg.watch.value_or(windowed && host::is_source_data(dir))) return;
    if (std::string why; !watch.start(dir, why)) std::fprintf(stderr, "emberkeep: --watch: %s\n", why.c_str());
    else std::fprintf(stderr, "emberkeep: watching %s: saved files take effect at once\n", dir.c_str());
}

int Session::finish(int code) {
    if (cfg.timings) {
        timings.end();
        std::printf("%s\n", timings.line(windowed).c_str());
        std::fflush(stdout);
    }
    impl_of(world).log.report_left_out();  // into the event dump too, before it closes
    if (loop) {
        if (!loop->finish()) code = 1;
        else if (demo) std::fprintf(stderr, "emberkeep: the last frame is in %s\n", cfg.screenshot.c_str());
    }
    if (!cfg.dump_state.empty()) {
        std::ofstream out(cfg.dump_state, std::ios::binary);
        out << full_state().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        out.close();  // a full disk shows at the flush
        if (!out) {
            std::fprintf(stderr, "emberkeep: --dump-state: cannot write %s\n", shown(cfg.dump_state).c_str());
            code = code ? code : 1;
        }
    }
    if (cfg.share) {
        // The link of the run just played, on stdout.
        std::string error, link;
        ShareSystem& shares = impl_of(world).system<ShareSystem>();
        if (auto run = shares.run_so_far()) link = run_link(*run, default_page(), error);
        else error = shares.why_not();
        if (link.empty()) {
            std::fprintf(stderr, "emberkeep: --share: %s\n", error.c_str());
            code = code ? code : 1;
        } else {
            std::printf("%s\n", link.c_str());
            std::fflush(stdout);
        }
    }
    auto* input_system = impl_of(world).find_system<InputSystem>();
    if (!cfg.record_file.empty() && input_system &&
        !input_system->finish_recording(loop ? std::optional<std::uint64_t>(loop->frames_run()) : std::nullopt)) {
        std::fprintf(stderr, "emberkeep: --record: cannot write %s\n", shown(cfg.record_file).c_str());
        code = code ? code : 1;
    }
    world.settings().flush_and_wait();
    if (!close_events()) code = code ? code : 1;
    if (!cfg.sound_out.empty() && !sound_file.close()) {
        std::fprintf(stderr, "emberkeep: --sound-out: cannot write %s\n", shown(cfg.sound_out).c_str());
        code = code ? code : 1;
    }
    return code;
}

// The sessions of one program: a watched run may ask to be raced, or watched again, and a
// link from another build to have its level played anew; the next session starts where the
// last one ends, the game's program-wide values as at start-up.
struct Program {
    RunConfig cfg;
    std::shared_ptr<AudioOutput> audio;
    std::shared_ptr<Session> session;
    int failed = -1;  // the exit code of a next session that could not start

    bool frame() {
        if (!session->frame()) return false;
        std::optional<SharedStart> next = session->next_start();
        if (!next) return true;
        RunConfig c = cfg;
        c.dump_events.clear();  // the first session's, closed with it
        c.record_file.clear();
        session->end_for_next();
        session.reset();  // its window goes before the next one opens
        Statics::all().reset();
        session = std::make_shared<Session>(c, std::move(*next), audio);
        if (const int code = session->start_whole(); code >= 0) {
            failed = code;
            return false;
        }
        return true;
    }
};

}  // namespace

int run(const RunConfig& cfg) {
    SharedStart start = read_shared_start(cfg);
    // With no screen to show it on, a link that cannot be played is one line.
    if (start.mode == SharedStart::Mode::fault && (cfg.headless || !host::has_display())) {
        std::fprintf(stderr, "emberkeep: %s: %s\n", cfg.race ? "--race" : "--run", printable(start.fault).c_str());
        host::start_failed(2);
        return 2;
    }
    auto program = std::make_shared<Program>();
    program->cfg = cfg;
    program->audio = std::make_shared<AudioOutput>(cfg.sound_out.empty() ? AudioOutput::Kind::device
                                                                          : AudioOutput::Kind::pulled);
    program->session = std::make_shared<Session>(cfg, std::move(start), program->audio);
    host::Run steps;
    steps.start = [program] { return program->session->start(); };
    steps.started = [program] { return program->session->started(); };
    steps.frame = [program] { return program->frame(); };
    steps.done = [program] {
        if (program->failed >= 0) return program->failed;
        return program->session->finish(program->session->loop->exit_code());
    };
    steps.frames = [program] { return program->session->world.frame_count(); };
    steps.scene = [program] { return program->session->world.scene_name(); };
    steps.state = [program] {
        return program->session->full_state().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    steps.shared = [program] {
        const auto& shared = program->session->shared;
        return shared ? shared->state().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : std::string("null");
    };
    steps.drawing = [program](const std::string& path) {
        Session& s = *program->session;
        return drawing_report(s.world, s.renderer, path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    steps.ui = [program] {
        return ui_report(program->session->world).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    steps.leaving = [program] { program->session->world.settings().flush_and_wait(); };
    // The player looks away: the game hears it as input in its next frame (and pauses). A
    // watched run hears only its own input: the watch pauses instead.
    steps.hidden = [program] {
        Session& s = *program->session;
        if (s.shared && s.shared->start().mode == SharedStart::Mode::watch) s.shared->pause();
        else impl_of(s.world).system<InputSystem>().input().inject(InputEvent::focus_lost());
        s.loop->restart_clock();
    };
    steps.shown = [program] { program->session->loop->restart_clock(); };
    return host::run_frames(std::move(steps));
}

bool address_keeps_settings_in_memory(const std::vector<std::string>& args) { return !args.empty(); }

std::vector<std::string> address_arguments(const std::vector<std::string>& args, std::string& left_out) {
    // What picks the run and leaves the player's stored values as they are: the flag and
    // how many values follow it.
    static const std::pair<std::string_view, int> allowed[] = {
        {"--scene", 1},      {"--headless", 0},    {"--frames", 1},      {"--dt", 1},        {"--seed", 1},
        {"--input", 1},      {"--record", 1},      {"--autoplay", 0},    {"--mute", 0},      {"--sound-out", 1},
        {"--dump-events", 1}, {"--dump-state", 1}, {"--screenshot", 1},  {"--data", 1},      {"--ads", 1},
        {"--ads-latency", 1}, {"--help", 0},       {"-h", 0},           {"--share", 0},     {"--run", 1},
        {"--race", 1},
    };
    // What would store a value, with the values they take.
    static const std::pair<std::string_view, int> storing[] = {{"--set", 1}, {"--settings", 1}};
    std::vector<std::string> out;
    left_out.clear();
    auto values_of = [](const auto& table, const std::string& a) {
        for (const auto& [name, n] : table)
            if (a == name) return n;
        return -1;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        int n = values_of(allowed, a);
        const bool keep = n >= 0;
        if (!keep) n = std::max(0, values_of(storing, a));
        for (int k = 0; k <= n && i < args.size(); ++k, ++i) {
            if (keep) out.push_back(args[i]);
            else {
                if (!left_out.empty()) left_out += ' ';
                left_out += shown(args[i]);
            }
        }
        --i;
    }
    return out;
}

int run_main(int argc, const char* const* argv) {
    RunConfig cfg;
    std::string error;
    std::vector<std::string> args(argv, argv + argc);
    const bool from_link = !host::trusts_command_line() && address_keeps_settings_in_memory({args.begin() + 1, args.end()});
    if (!host::trusts_command_line()) {
        std::string left_out;
        std::vector<std::string> kept = address_arguments({args.begin() + 1, args.end()}, left_out);
        if (!left_out.empty())
            std::fprintf(stderr,
                         "emberkeep: the page's address may not change what the game stores; left out: %s (a test "
                         "sets window.ekTest before the page loads to give them)\n",
                         left_out.c_str());
        kept.insert(kept.begin(), args.front());
        args = std::move(kept);
    }
    std::vector<const char*> list;
    for (const std::string& a : args) list.push_back(a.c_str());
    if (!parse_args(static_cast<int>(list.size()), list.data(), cfg, error)) {
        if (error == "help") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "emberkeep: %s\n", error.c_str());
        host::start_failed(2);
        return 2;
    }
    cfg.settings_in_memory = from_link;
    register_engine_types();
    return run(cfg);
}

}  // namespace ek

#pragma once
// What a session does with a shared run (--run, --race, or a page opened by a link):
// watches it as it was played, races its ghost, or says in a panel why it cannot. The
// runner asks this at its start and in every frame.
#include <chrono>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "engine/app/runner.h"
#include "engine/share/ghost.h"
#include "engine/share/run.h"
#include "engine/share/run_overlay.h"

namespace ek {

struct SharedStart {
    enum class Mode { play, watch, race, fault };
    Mode mode = Mode::play;
    std::optional<RunRecord> run;  // the run, and a fault's where it could be read
    std::string fault;             // why it cannot be played
    // A run was asked for: the session's settings live in memory only, from the run's.
    bool from_link = false;
};

// What the command line (--run, --race) or the page's address asks of a shared run. A run
// that is there but cannot be played here is a fault; one from another build keeps its run,
// so that its level can be played anew.
SharedStart read_shared_start(const RunConfig& cfg);

class SharedPlay {
public:
    SharedPlay(SharedStart start, World& world, bool windowed);
    const SharedStart& start() const { return start_; }
    // The settings a session from a link starts with, in memory (null: the player's own).
    std::unique_ptr<Settings> settings() const;
    // Sets the world up for the run before its first scene loads: false with `error`.
    bool prepare(std::string& error);
    // Once the first scene is there: the overlay, the ghost, the hooks on the loop.
    bool begin(FrameLoop& loop, std::string& error);
    // One frame of the screen; false once the session is over (a headless watch at the
    // run's end).
    bool frame(FrameLoop& loop);
    // What the one looking asked to do next (watch again, race, play the level anew).
    std::optional<SharedStart> next();
    Ghost* ghost() { return ghost_.get(); }
    // What the page's tests read of it: {"mode", "speed", "paused", "over", "catching_up",
    // "score", "ghost_score", "ghost_over", "fault"}.
    nlohmann::json state() const;
    // The one watching looked away: the watch waits for them.
    void pause() {
        if (overlay_) overlay_->pause();
    }
    bool catching_up() const { return catching_up_; }

private:
    bool watch_frame(FrameLoop& loop);
    bool race_frame(FrameLoop& loop);
    SharedStart start_;
    World& world_;
    bool windowed_;
    RunOverlay* overlay_ = nullptr;
    std::unique_ptr<Ghost> ghost_;
    bool catching_up_ = false;
    double owed_ = 0;  // a watched run's time not yet stepped, at its speed
    std::chrono::steady_clock::time_point last_;
    bool timed_ = false;
};

}  // namespace ek

#pragma once
// The run kept since its start, as a recording would keep it, for the game to share.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/world_impl.h"
#include "engine/share/run.h"
#include "platform/share.h"

namespace ek {

class ShareSystem final : public Subsystem {
public:
    explicit ShareSystem(WorldImpl& w) : w_(w) {}
    int order() const override { return 13; }

    // Keeps the run from its first frame on: `head` says how it was made (its frames are
    // not read); a frame that takes another time than the run's (a window's real time, a
    // replay of one) keeps its own.
    void keep(RunRecord head);
    // The run so far, up to the last frame run, as it is shared (leave_out_moves); none
    // when nothing was kept or it grew past what a run may hold.
    std::optional<RunRecord> run_so_far() const;
    // Why there is no run to share ("" when there is one).
    std::string why_not() const;
    // Makes the link and hands it to the device; what came of it is state().
    void share();
    ShareState state() const { return *state_; }
    // The last link made here ("" none).
    const std::string& last_link() const { return *link_; }

private:
    WorldImpl& w_;
    RunRecord run_;
    bool keeping_ = false;
    bool too_long_ = false;
    std::size_t events_ = 0;
    // Shared with an answer that may come after the world is gone (the page's promise).
    std::shared_ptr<ShareState> state_ = std::make_shared<ShareState>(ShareState::ready);
    std::shared_ptr<std::string> link_ = std::make_shared<std::string>();
};

// What the game said is its score and its player (platform/share.h).
struct RunViews {
    const int* score = nullptr;
    std::string player_tag;
    static RunViews& get();
};

}  // namespace ek

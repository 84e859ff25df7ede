#pragma once
// The other knight of a race: a shared run replayed in a world of its own beside the
// player's, stepped in lockstep with it, never touched by the player's input, and drawn
// into the player's picture, faint. The game's program-wide values (its score, its pause
// flag) are the ghost's own while it steps.
#include <cstdint>
#include <string>

#include "engine/core/world_impl.h"
#include "engine/share/run.h"
#include "platform/describe.h"
#include "platform/world.h"

namespace ek {

// Sets `world` up as the run's world began (its settings, in memory; its seed and ad
// service) with the run's input to replay; the caller loads its first scene. False with
// `error` when the run cannot be read back.
bool replay_in(World& world, const RunRecord& run, std::string& error);
// The scene a run begins in ("" in the run: the build order's first).
std::string first_scene(World& world, const RunRecord& run);

class Ghost {
public:
    explicit Ghost(RunRecord run) : run_(std::move(run)) {}
    // Makes the run's world and loads its first scene; false with `error`.
    bool start(const std::string& data_dir, std::string& error);
    // Steps the ghost's frames that `dt` more of the player's time brings due: as many as
    // the player's world has stepped, when both take the run's frame time.
    void keep_pace(float dt);
    // Runs `f` with the ghost's program-wide values in place of the player's (its state
    // dump, a look at its objects' behaviours).
    template <class F>
    void as_ghost(F&& f) {
        const Statics::Kept mine = Statics::all().keep();
        Statics::put_back(statics_);
        f();
        statics_ = Statics::all().keep();
        Statics::put_back(mine);
    }
    World& world() { return world_; }
    // Its run has ended: it steps no more.
    bool over() const { return world_.frame_count() >= run_.last_frame; }
    // Its score, as its last frame left it.
    int score() const { return score_; }

private:
    RunRecord run_;
    World world_;
    Statics::Kept statics_;
    double owed_ = 0;  // of the player's time, not yet stepped
    int score_ = 0;
};

// Draws the ghost's player into the world it belongs to, while both are in the same scene.
class GhostView final : public Subsystem {
public:
    explicit GhostView(WorldImpl& w) : w_(w) {}
    int order() const override { return 58; }  // among the world's sprites, before the player's own
    void draw(float dt) override;
    void show(Ghost* ghost) { ghost_ = ghost; }
    // Faint and cold beside the player's colours.
    static constexpr Color tint{0.65f, 0.85f, 1.0f, 0.45f};

private:
    WorldImpl& w_;
    Ghost* ghost_ = nullptr;
};

}  // namespace ek

#pragma once
// Runs the animation controllers of a world in the animation phase (after on_frame and the
// routines, before on_late_step) and keeps each controller file loaded once.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/anim_def.h"
#include "engine/core/live_list.h"
#include "engine/core/world_impl.h"
#include "platform/animator.h"

namespace ek {

template <>
struct EnginePart<AnimController>;
using AnimSystem = EnginePart<AnimController>;

template <>
struct EnginePart<AnimController> : public Subsystem {
public:
    explicit EnginePart(WorldImpl& w) : w_(w) {}
    int order() const override { return 40; }
    void animate(float dt) override;

    // Loaded on first use; null (logged once) when the name or the file is bad.
    const AnimControllerDef* controller(const std::string& name);
    // A controller read again (its file saved while the game runs): every controller of
    // that name starts over on it, its events bound again.
    void replace(const std::string& name, AnimControllerDef def);
    // Each state's frames name sprites of the art: one that names none is an error line,
    // once (or `again`, for a file read again), and the controller plays on, drawing
    // nothing in that frame.
    void check_frames(const AnimControllerDef& def, bool again = false);
    void add(AnimController& c);
    void remove(AnimController& c);
    // True the first time `key` is reported: keeps repeated faults to one log line.
    bool first_report(const std::string& key) { return reported_.insert(key).second; }
    WorldImpl& world() { return w_; }

private:
    WorldImpl& w_;
    std::map<std::string, std::unique_ptr<AnimControllerDef>, std::less<>> defs_;  // null: failed
    LiveList<AnimController, &AnimController::slot_> live_;
    std::set<std::string> reported_;
};

void register_anim_types();

}  // namespace ek

#pragma once
// The device's turn in the input phase: the player looking away reaches the game's
// listeners, and the wish to keep the screen on, made during a frame, goes to the host.
#include <utility>
#include <vector>

#include "engine/core/world_impl.h"
#include "platform/device.h"

namespace ek {

inline constexpr const char* kVibrationKey = "Vibration";

class DeviceSystem final : public Subsystem {
public:
    explicit DeviceSystem(WorldImpl& w) : w_(w) {}
    int order() const override { return 12; }  // after input, before the UI's buttons
    void begin_frame(float unscaled_dt) override;

    FocusListenerId add(Listener<> l);
    void remove(FocusListenerId id);
    void want_awake() { wish_ = true; }
    bool kept_awake() const { return told_; }  // what the host was last told
    void vibrate(int milliseconds);
    // Every buzz the game asked for and the player allowed, in milliseconds (tests).
    const std::vector<int>& buzzes() const { return buzzes_; }

private:
    WorldImpl& w_;
    std::vector<std::pair<FocusListenerId, Listener<>>> listeners_;
    FocusListenerId next_id_ = 1;
    bool wish_ = false;  // asked for during the frame under way
    bool told_ = false;
    std::vector<int> buzzes_;
};

}  // namespace ek

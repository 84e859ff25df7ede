#pragma once
// A line for the player, over the game, in its own letters and colours: what the player
// must know and the game cannot show in its scenes (the settings cannot be saved). Each
// is shown once, for a few seconds of real time (a paused game shows it too), at the top
// of the screen under the HUD.
#include <cstdint>
#include <string>

#include "engine/core/world_impl.h"
#include "platform/ui.h"

namespace ek {

class PlayerNotice : public Subsystem {
public:
    explicit PlayerNotice(WorldImpl& w) : w_(w) {}
    int order() const override { return 77; }  // over the UI and the ads, under the debug overlay
    void begin_frame(float unscaled_dt) override;
    void draw(float dt) override;

    static constexpr float kSeconds = 6;
    // The line shown now ("" when none).
    const std::string& shown() const { return text_; }

private:
    void show(std::string text);
    WorldImpl& w_;
    std::string text_;
    float left_ = 0;  // seconds it stays up
    std::uint64_t told_unsaved_ = 0;  // the settings store's count of times saving stopped, as told
    TextSlot slot_;  // one texture, kept with the world
    std::string rendered_;
    float rendered_scale_ = 0;
};

}  // namespace ek

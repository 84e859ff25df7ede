#pragma once
// Two lines for the player, over the game, in its own letters and colours: what the player
// must know and the game cannot show in its scenes (the settings cannot be saved). Each
// is shown once, for a few seconds of real time (a paused game shows it too), at the
// bottom of the screen between the touch buttons, clear of a paused game's panel and of
// the banner.
#include <array>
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
    // What is shown now, its two lines as one ("" when nothing is).
    std::string shown() const;

private:
    void show(std::string title, std::string detail);
    struct Line {
        std::string text, rendered;
        float rendered_scale = 0;
        TextSlot slot;  // one texture, kept with the world
    };
    WorldImpl& w_;
    std::array<Line, 2> lines_;  // the news, then what it means for the player
    float left_ = 0;  // seconds it stays up
    std::uint64_t told_unsaved_ = 0;  // the settings store's count of times saving stopped, as told
};

}  // namespace ek

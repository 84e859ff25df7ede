#pragma once
// F1 shows frames per second, frame time, the object count and the last log lines over
// the game. Text is rendered only when a line changes; the figures change twice a second.
#include <array>
#include <string>

#include "engine/core/world_impl.h"
#include "engine/ui/text_render.h"

namespace ek {

class DebugOverlay : public Subsystem {
public:
    explicit DebugOverlay(WorldImpl& w);
    int order() const override { return 80; }
    void draw(float dt) override;

    bool shown() const { return shown_; }
    void set_shown(bool on) { shown_ = on; }
    std::uint32_t renders() const { return renders_; }

    static constexpr std::size_t log_lines = 6;
    static constexpr float refresh_seconds = 0.5f;

private:
    struct Line {
        std::string text;
        TextSlot slot;
    };
    void set_line(Line& l, const std::string& text);
    WorldImpl& w_;
    TextRenderer text_;
    std::array<Line, log_lines + 1> lines_;
    bool shown_ = false;
    float since_ = 0;
    int frames_ = 0;
    bool stale_ = true;
    std::uint32_t renders_ = 0;
};

}  // namespace ek

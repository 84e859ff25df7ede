#pragma once
// F1 shows frames per second, frame time, the object count and the last log lines over
// the game. Text is rendered only when a line changes; the figures change twice a second.
// A data file saved while the game runs that does not load shows its faults at the top,
// F1 or not, until a save of it loads.
#include <array>
#include <string>
#include <vector>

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
    static constexpr std::size_t fault_lines = 6;
    static constexpr float refresh_seconds = 0.5f;

private:
    struct Line {
        std::string text;
        TextSlot slot;
    };
    void set_line(Line& l, const std::string& text);
    void draw_panel(float top, float width, float shade, std::size_t first, std::size_t count,
                    const std::vector<Color>& tints);
    void draw_faults();
    WorldImpl& w_;
    TextRenderer text_;
    std::array<Line, log_lines + 1 + fault_lines> lines_;  // the F1 panel's, then the faults'
    std::uint64_t faults_seen_ = ~std::uint64_t{0};
    std::size_t fault_count_ = 0;  // lines of the faults' panel in use
    bool shown_ = false;
    float since_ = 0;
    int frames_ = 0;
    bool stale_ = true;
    std::uint32_t renders_ = 0;
};

}  // namespace ek

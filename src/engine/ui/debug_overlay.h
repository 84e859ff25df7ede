#pragma once
// F1 shows frames per second, frame time, the object count and the last log lines over
// the game. Text is rendered only when a line changes; the figures change twice a second.
// The data's faults show at the top, F1 or not: a file saved while the game runs that did
// not load, or one that loaded with faults (the first scene's too), until it is read
// again without them.
#include <array>
#include <string>
#include <vector>

#include "engine/core/world_impl.h"
#include "engine/ui/text_render.h"

namespace ek {

class DataFaults;

class DebugOverlay : public Subsystem {
public:
    explicit DebugOverlay(WorldImpl& w);
    int order() const override { return 80; }
    void draw(float dt) override;

    bool shown() const { return shown_; }
    void set_shown(bool on) { shown_ = on; }
    std::uint32_t renders() const { return renders_; }

    static constexpr std::size_t log_lines = 6;
    static constexpr std::size_t fault_lines = 9;
    static constexpr float refresh_seconds = 0.5f;
    // The lines of the faults' panel: each file with faults, the newest first, then its
    // faults (paths in the data folder), as many as fit, then how many more there are.
    static std::vector<std::string> fault_text(const DataFaults& faults);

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
    std::array<bool, fault_lines> fault_heading_{};  // a file's line, not one of its faults
    bool shown_ = false;
    float since_ = 0;
    int frames_ = 0;
    bool stale_ = true;
    std::uint32_t renders_ = 0;
};

}  // namespace ek

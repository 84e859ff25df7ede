#include "engine/ui/debug_overlay.h"

#include <cstdio>

#include "engine/input/input_system.h"
#include "engine/render/draw_list.h"

namespace ek {

namespace {
constexpr int font_px = 22;
constexpr float line_px = 28, margin = 12, panel_w = 900;
}  // namespace

DebugOverlay::DebugOverlay(WorldImpl& w) : w_(w), text_(textures(w.world)) { w.system<InputSystem>(); }

void DebugOverlay::set_line(Line& l, const std::string& text) {
    if (text == l.text) return;
    l.text = text;
    ++renders_;
    text_.render(text, font_px, l.slot);
}

void DebugOverlay::draw(float) {
    Input& in = w_.system<InputSystem>().input();
    if (in.key_down("F1")) {
        shown_ = !shown_;
        stale_ = true;
    }
    if (!shown_) return;

    float dt = w_.unscaled_delta;
    since_ += dt;
    ++frames_;
    if (stale_ || since_ >= refresh_seconds) {
        float avg = frames_ > 0 ? since_ / static_cast<float>(frames_) : 0.0f;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.1f fps   %.2f ms   %zu objects", avg > 0 ? 1.0 / static_cast<double>(avg) : 0.0,
                      static_cast<double>(avg) * 1000.0, w_.live_objects);
        set_line(lines_[0], buf);
        since_ = 0;
        frames_ = 0;
        stale_ = false;
    }
    const auto& recent = w_.log.recent();
    std::size_t first = recent.size() > log_lines ? recent.size() - log_lines : 0;
    for (std::size_t i = 0; i < log_lines; ++i) {
        std::size_t k = first + i;
        set_line(lines_[i + 1], k < recent.size() ? recent[k].text.substr(0, 120) : std::string());
    }

    DrawList& dl = w_.system<DrawList>();
    ScreenQuad panel;
    panel.x = panel.y = 0;
    panel.w = panel_w;
    panel.h = margin * 2 + line_px * static_cast<float>(lines_.size());
    panel.tint = {0, 0, 0, 0.6f};
    dl.add(panel);
    float y = margin;
    for (std::size_t i = 0; i < lines_.size(); ++i, y += line_px) {
        const TextSlot& s = lines_[i].slot;
        if (s.w == 0) continue;
        ScreenQuad q;
        q.texture = s.texture;
        q.src = {0, 0, s.w, s.h};
        q.x = margin;
        q.y = y;
        q.w = static_cast<float>(s.w);
        q.h = static_cast<float>(s.h);
        bool error = i > 0 && first + i - 1 < recent.size() && recent[first + i - 1].level == LogLevel::error;
        q.tint = error ? Color{1, 0.45f, 0.4f, 1} : Color{1, 1, 1, 1};
        dl.add(q);
    }
}

}  // namespace ek

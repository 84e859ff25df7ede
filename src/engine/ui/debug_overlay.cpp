#include "engine/ui/debug_overlay.h"

#include <algorithm>
#include <cstdio>

#include "engine/data/json_read.h"
#include "engine/data/data_faults.h"
#include "engine/input/input_system.h"
#include "engine/render/draw_list.h"

namespace ek {

namespace {
constexpr int font_px = 22;
constexpr float line_px = 28, margin = 12, panel_w = 820;
// Bottom centre of the canvas, between the touch buttons and clear above the scenes' own
// bottom-centre button (Training's "Strike me" ends 1032 - 120 = 912 down): the HUD's
// health bar and score sit at the top, the touch buttons in the bottom corners.
constexpr float panel_bottom = 900;
constexpr float faults_top = 140, faults_w = 1500;  // under the HUD's health bar and score

constexpr std::size_t fault_chars = 120;  // what fits across the faults' panel

// Lines of at most `width` bytes, broken at spaces where there are some, never inside a
// character.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (text.size() - at > width) {
        std::size_t cut = text.rfind(' ', at + width);
        if (cut == std::string::npos || cut <= at) {
            cut = at + width;
            while (cut > at && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
        }
        out.push_back(text.substr(at, cut - at));
        at = cut;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    out.push_back(text.substr(at));
    return out;
}

// Log text for one overlay line: printable, at most `max` bytes, not cut inside a character.
std::string overlay_text(const std::string& text, std::size_t max) {
    std::string s = printable(text);
    if (s.size() <= max) return s;
    std::size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xc0) == 0x80) --cut;
    return s.substr(0, cut);
}
}  // namespace

// The overlay's text stays in the plain face, in canvas pixels: it is for developers.
DebugOverlay::DebugOverlay(WorldImpl& w) : w_(w), text_(textures(w.world), "", [&w]() -> const std::string& { return w.font(); }) { w.system<InputSystem>(); }

void DebugOverlay::set_line(Line& l, const std::string& text) {
    if (text == l.text) return;
    l.text = text;
    ++renders_;
    text_.render(text, font_px, 1.0f, l.slot);
}

void DebugOverlay::draw(float) {
    Input& in = w_.system<InputSystem>().input();
    if (in.key_down("F1")) {
        shown_ = !shown_;
        stale_ = true;
    }
    if (!w_.system<DrawList>().has_reader()) return;
    draw_faults();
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
    std::vector<Color> tints(log_lines + 1, Color{1, 1, 1, 1});
    for (std::size_t i = 0; i < log_lines; ++i) {
        std::size_t k = first + i;
        set_line(lines_[i + 1], k < recent.size() ? overlay_text(recent[k].text, 120) : std::string());
        if (k < recent.size() && recent[k].level == LogLevel::error) tints[i + 1] = {1, 0.45f, 0.4f, 1};
    }
    const float h = margin * 2 + line_px * static_cast<float>(log_lines + 1);
    draw_panel(panel_bottom - h, panel_w, 0.5f, 0, log_lines + 1, tints);  // the game shows through
}

// The faults of the data in use, the newest file's first, as many lines as fit and then
// how many more there are.
std::vector<std::string> DebugOverlay::fault_text(const DataFaults& faults) {
    struct Shown {
        std::string text;
        bool header;
    };
    std::vector<Shown> all;
    std::size_t faults_total = 0;
    for (const auto& [file, f] : faults.newest_first()) {
        all.push_back({*file + (f->kept_old ? " did not load; the old version runs:" : " has faults:"), true});
        for (const std::string& e : f->faults) {
            ++faults_total;
            // Its own file is the heading's.
            const std::string own = *file + ": ";
            const std::string text = e.starts_with(own) ? e.substr(own.size()) : e;
            bool first = true;
            for (std::string& part : wrapped(printable(text), fault_chars)) {
                all.push_back({(first ? "  " : "    ") + part, false});
                first = false;
            }
        }
    }
    std::vector<std::string> out;
    if (all.size() <= fault_lines) {
        for (Shown& s : all) out.push_back(std::move(s.text));
        return out;
    }
    // The last line tells what did not fit.
    std::size_t files_shown = 0, faults_shown = 0;
    for (std::size_t i = 0; i + 1 < fault_lines; ++i) {
        const bool starts_fault = !all[i].header && all[i].text.rfind("    ", 0) != 0;
        files_shown += all[i].header;
        faults_shown += starts_fault;
        out.push_back(all[i].text);
    }
    const std::size_t files_left = faults.files().size() - files_shown, faults_left = faults_total - faults_shown;
    std::string more = "and " + std::to_string(faults_left) + (faults_left == 1 ? " more fault" : " more faults");
    if (files_left > 0) more += " in " + std::to_string(files_left) + (files_left == 1 ? " more file" : " more files");
    out.push_back(more);
    return out;
}

void DebugOverlay::draw_faults() {
    auto* faults = w_.find_system<DataFaults>();
    if (!faults) return;
    if (faults->version() != faults_seen_) {
        faults_seen_ = faults->version();
        const std::vector<std::string> text = fault_text(*faults);
        fault_count_ = text.size();
        for (std::size_t i = 0; i < fault_lines; ++i) {
            Line& l = lines_[log_lines + 1 + i];
            set_line(l, i < text.size() ? text[i] : std::string());
            fault_heading_[i] = i < text.size() && text[i][0] != ' ';
        }
    }
    if (fault_count_ == 0) return;
    std::vector<Color> tints(fault_count_, Color{1, 0.55f, 0.5f, 1});
    for (std::size_t i = 0; i < fault_count_; ++i)
        if (fault_heading_[i]) tints[i] = {1, 0.85f, 0.4f, 1};
    draw_panel(faults_top, faults_w, 0.85f, log_lines + 1, fault_count_, tints);  // read over anything
}

void DebugOverlay::draw_panel(float top, float width, float shade, std::size_t first, std::size_t count,
                              const std::vector<Color>& tints) {
    DrawList& dl = w_.system<DrawList>();
    ScreenQuad panel;
    panel.w = width;
    panel.h = margin * 2 + line_px * static_cast<float>(count);
    panel.x = (DrawList::canvas_width - width) * 0.5f;
    panel.y = top;
    panel.tint = {0, 0, 0, shade};
    dl.add(panel);
    const int text_w = static_cast<int>(width - 2 * margin);  // longer lines are cut at the panel's edge
    float y = panel.y + margin;
    for (std::size_t i = 0; i < count; ++i, y += line_px) {
        const TextSlot& s = lines_[first + i].slot;
        if (s.w == 0) continue;
        ScreenQuad q;
        q.texture = s.texture;
        const int w = std::min(s.w, text_w);
        q.src = {0, 0, w, s.h};
        q.x = panel.x + margin;
        q.y = y;
        q.w = static_cast<float>(w);
        q.h = static_cast<float>(s.h);
        q.tint = tints[i];
        dl.add(q);
    }
}

}  // namespace ek

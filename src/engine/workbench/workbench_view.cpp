#include "engine/workbench/workbench_view.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/app/runner.h"
#include "engine/input/input_system.h"
#include "engine/render/draw_list.h"
#include "engine/workbench/workbench.h"

namespace ek {

namespace {
using json = nlohmann::json;
constexpr float margin = 8, routines_h = 120;
// The panels keep to the band between the HUD's top row and the touch buttons, each side
// of the play: at 1280 x 720 they cover about a quarter of the picture.
constexpr float band_top = 0.14f, band_height = 0.6f, scene_share = 0.19f, object_share = 0.25f;
const ImVec4 grey{0.55f, 0.55f, 0.55f, 1}, red{1, 0.45f, 0.4f, 1}, gold{1, 0.85f, 0.35f, 1};

const char* task_kind(WorkbenchModel::TaskView::Kind k) {
    switch (k) {
    case WorkbenchModel::TaskView::Kind::routine: return "routine";
    case WorkbenchModel::TaskView::Kind::call: return "delayed call";
    case WorkbenchModel::TaskView::Kind::destroy: return "destruction";
    }
    return "";
}

float number(const json& j, std::size_t i) {
    return j.is_array() && i < j.size() && j[i].is_number() ? j[i].get<float>() : 0.0f;
}

std::string key_of(const FieldPath& at) { return at.object + "\n" + at.component + "\n" + at.field; }

// The widgets of a value: each gives the value to set when it changed it.

// Two or three numbers dragged together, as an array.
std::optional<json> drag_numbers(const char* label, const json& v, int n, float speed) {
    float x[3] = {number(v, 0), number(v, 1), number(v, 2)};
    const bool changed = n == 2 ? ImGui::DragFloat2(label, x, speed, 0, 0, "%.4g")
                                : ImGui::DragFloat3(label, x, speed, 0, 0, "%.4g");
    if (!changed) return std::nullopt;
    json row = json::array();
    for (int i = 0; i < n; ++i) row.push_back(x[i]);
    return row;
}

// Set when Return is pressed: a name half typed ("knight/id") would be looked up.
std::optional<json> typed_text(const char* label, const json& v) {
    std::string s = v.is_string() ? v.get<std::string>() : "";
    if (!ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue)) return std::nullopt;
    return s;
}

// One of `names` (the layers' list has empty places, which are left out).
std::optional<json> pick_name(const char* label, const json& v, const std::vector<std::string>& names) {
    const std::string now = v.is_string() ? v.get<std::string>() : v.dump();
    std::optional<json> picked;
    if (ImGui::BeginCombo(label, now.c_str())) {
        for (const std::string& name : names)
            if (!name.empty() && ImGui::Selectable(name.c_str(), name == now)) picked = name;
        ImGui::EndCombo();
    }
    return picked;
}

// The layers by name, each ticked when the mask holds it.
std::optional<json> pick_layers(const char* label, const json& v, const std::vector<std::string>& layers) {
    auto holds = [&](const std::string& name) { return std::find(v.begin(), v.end(), json(name)) != v.end(); };
    std::string now;
    for (const json& n : v) now += (now.empty() ? "" : ", ") + n.get<std::string>();
    std::optional<json> picked;
    if (ImGui::BeginCombo(label, now.empty() ? "(none)" : now.c_str())) {
        for (const std::string& name : layers) {
            if (name.empty()) continue;
            bool in = holds(name);
            if (ImGui::Checkbox(name.c_str(), &in)) {
                json names = json::array();
                for (const std::string& n : layers)
                    if (!n.empty() && (n == name ? in : holds(n))) names.push_back(n);
                picked = std::move(names);
            }
        }
        ImGui::EndCombo();
    }
    return picked;
}
}  // namespace

WorkbenchView::WorkbenchView(WorldImpl& w, Renderer& renderer)
    : w_(w), renderer_(&renderer), model_(w.world), picker_(w, model_) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the workbench is written beside the game
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.95f;
    SDL_Renderer* r = renderer.sdl_renderer();
    if (r && renderer.windowed()) platform_ = ImGui_ImplSDL2_InitForSDLRenderer(SDL_RenderGetWindow(r));
    renderer.set_overlay(this);
    w.system<InputSystem>().set_window_filter([this](const SDL_Event& e) { return offer(e); });
}

WorkbenchView::~WorkbenchView() {
    // The renderer and the input system go with the same world: the renderer, made
    // first, has let go of this view already; the input system polls no more.
    if (renderer_) renderer_->set_overlay(nullptr);
    painter_.release();
    // The backend keeps its data in the ImGui context, so it has to shut down before the context
    // is destroyed.
    if (platform_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

// Frees the font texture while its renderer still exists. Clearing the pointer then keeps the
// destructor and build_frame from using the renderer again.
void WorkbenchView::renderer_closing() {
    painter_.release();
    renderer_ = nullptr;
}

bool WorkbenchView::offer(const SDL_Event& e) {
    if (!shown_ || !platform_) return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return (over_panel(e) && !picker_.dragging()) || offer_pointer(e);
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
    case SDL_KEYDOWN:
        // Undo and redo, unless a text field takes them for its own text.
        if (e.key.keysym.sym == SDLK_z && (e.key.keysym.mod & KMOD_CTRL) && !io.WantTextInput) {
            apply((e.key.keysym.mod & KMOD_SHIFT) ? model_.redo() : model_.undo());
            return true;
        }
        return io.WantCaptureKeyboard && e.key.keysym.sym != SDLK_F2;  // F2 always closes
    case SDL_KEYUP: return io.WantCaptureKeyboard && e.key.keysym.sym != SDLK_F2;
    case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
    default: return false;
    }
}

// Whether the pointer is over a panel (as they stood in the last frame) or a widget of
// one is held: ImGui's own answer comes a frame late, after a quick click has passed.
bool WorkbenchView::over_panel(const SDL_Event& e) const {
    const ImGuiIO& io = ImGui::GetIO();
    if (ask_where_ || (io.WantCaptureMouse && (ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))))
        return true;
    const float x = static_cast<float>(e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x);
    const float y = static_cast<float>(e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y);
    return std::any_of(panels_.begin(), panels_.end(),
                       [&](const Panel& p) { return x >= p.x && y >= p.y && x < p.x + p.w && y < p.y + p.h; });
}

// The left button in the game's picture picks and drags, as canvas pixels.
bool WorkbenchView::offer_pointer(const SDL_Event& e) {
    if (!pick_in_view_) return false;
    const Viewport& vp = w_.system<DrawList>().viewport;
    InputEvent ev;
    if (e.type == SDL_MOUSEMOTION) {
        const Vec2 c = vp.mouse_to_canvas(e.motion.x, e.motion.y);
        ev = InputEvent::move(0, c.x, c.y);
    } else {
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        const Vec2 c = vp.mouse_to_canvas(e.button.x, e.button.y);
        ev = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::down(0, c.x, c.y) : InputEvent::up(0, c.x, c.y);
    }
    const bool held = picker_.pointer(ev);
    if (!held) return false;
    if (ev.type != InputEvent::Type::pointer_move) error_.clear();
    // A move with no button held is the game's too: the pointer is only seen there.
    return ev.type != InputEvent::Type::pointer_move || picker_.dragging();
}

void WorkbenchView::set_shown(bool on) {
    shown_ = on;
    if (!shown_) model_.gate().set_paused(false);  // a closed workbench leaves no game stopped
}

// The toggle comes first, so the press that opens the workbench also builds its first frame, and
// the press that closes it builds none.
void WorkbenchView::draw(float) {
    if (w_.system<InputSystem>().input().key_down("F2")) toggle();
    if (shown_) build_frame();
}

void WorkbenchView::held_frame() {
    InputSystem& input = w_.system<InputSystem>();
    input.poll_window();
    if (input.take_key_press("F2")) toggle();
    EnginePart<Input>::forget_frame(input.input());
    // Nothing of the game runs while paused: a load the workbench asked for comes now.
    if (w_.requested_scene) w_.apply_scene_request();
    // Every part draws again at no time passing, this view's frame and the picture
    // included: an edit made while paused shows at once.
    w_.redraw();
}

void WorkbenchView::paint(SDL_Renderer* renderer) {
    // There is no draw data before the first Render, which drawn_ records. Testing shown_ keeps
    // the last frame's data from being painted after the workbench closes.
    if (!shown_ || !drawn_) return;
    if (const ImDrawData* d = ImGui::GetDrawData(); d && d->Valid) painter_.paint(renderer, *d);
}

void WorkbenchView::build_frame() {
    // The font is made the first time the workbench is shown: a run that never opens it
    // pays nothing for it at the start.
    if (!renderer_ || !painter_.prepare(renderer_->sdl_renderer())) return;
    ImGuiIO& io = ImGui::GetIO();
    if (platform_) {
        ImGui_ImplSDL2_NewFrame();
    } else {  // a picture on a surface: its size, and the run's frame time
        int pw = 0, ph = 0;
        renderer_->output_size(pw, ph);
        io.DisplaySize = ImVec2(static_cast<float>(pw), static_cast<float>(ph));
        io.DeltaTime = w_.unscaled_delta;
    }
    if (io.DeltaTime <= 0) io.DeltaTime = 1e-4f;
    ImGui::NewFrame();
    panels_.clear();
    view_marks();
    scene_window();
    object_window();
    save_dialog();
    ImGui::Render();
    drawn_ = true;
}

void WorkbenchView::keep_panel(const char* name) {
    const ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    panels_.push_back({name, p.x, p.y, s.x, s.y});
}

// Over the picture, under the panels: the picked object's outline, a mark at each object
// that draws nothing (a spawn point), and the place of what a drag moves.
void WorkbenchView::view_marks() {
    const Viewport& vp = w_.system<DrawList>().viewport;
    auto at = [&vp](Vec2 c) {
        return ImVec2((c.x * vp.scale + vp.offset_x) / vp.mouse_x, (c.y * vp.scale + vp.offset_y) / vp.mouse_y);
    };
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImU32 mark = IM_COL32(140, 200, 255, 160), picked = IM_COL32(255, 215, 90, 255);
    for (const WorkbenchModel::Node& n : model_.tree()) {
        const Object* o = model_.object(n.path);
        if (!o || !n.active || !Picker::marked(*o)) continue;
        if (const std::optional<Vec2> c = picker_.canvas_at(o->position().xy())) {
            const ImVec2 p = at(*c);
            dl->AddLine(ImVec2(p.x - 6, p.y), ImVec2(p.x + 6, p.y), mark, 1.5f);
            dl->AddLine(ImVec2(p.x, p.y - 6), ImVec2(p.x, p.y + 6), mark, 1.5f);
        }
    }
    const std::string& sel = model_.selected();
    if (sel.empty()) return;
    if (const auto corners = picker_.outline(sel)) {
        ImVec2 pts[4];
        for (std::size_t i = 0; i < 4; ++i) pts[i] = at((*corners)[i]);
        dl->AddPolyline(pts, 4, picked, ImDrawFlags_Closed, 2.0f);
        if (const Object* o = model_.object(sel); o && picker_.dragging()) {
            char text[64];
            const Vec3 p = o->position();
            std::snprintf(text, sizeof text, "x %.4g  y %.4g", static_cast<double>(p.x), static_cast<double>(p.y));
            dl->AddText(ImVec2(pts[3].x, pts[3].y + 4), picked, text);
        }
    }
}

void WorkbenchView::scene_window() {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 size(std::clamp(io.DisplaySize.x * scene_share, 220.0f, 340.0f), io.DisplaySize.y * band_height);
    ImGui::SetNextWindowPos(ImVec2(margin, io.DisplaySize.y * band_top), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        scene_controls();
        ImGui::Checkbox("Pick in the view", &pick_in_view_);
        pointer_line();
        ImGui::Separator();
        if (ImGui::BeginChild("tree")) {
            const std::vector<WorkbenchModel::Node> nodes = model_.tree();
            std::size_t i = 0;
            tree_nodes(nodes, i, 0);
            if (ImGui::CollapsingHeader("Templates")) {
                const std::vector<WorkbenchModel::Node> kept = model_.templates();
                std::size_t k = 0;
                tree_nodes(kept, k, 0);
            }
        }
        ImGui::EndChild();
    }
    keep_panel("Scene");
    ImGui::End();
}

// The game's time held and stepped, the start at a wave, undo and redo, the save.
void WorkbenchView::scene_controls() {
    FrameGate& gate = model_.gate();
    if (ImGui::SmallButton(gate.paused() ? "Resume" : "Pause")) gate.set_paused(!gate.paused());
    ImGui::SameLine();
    ImGui::BeginDisabled(!gate.paused());
    if (ImGui::SmallButton("Step frame")) gate.step_frame();
    ImGui::SameLine();
    if (ImGui::SmallButton("Step 0.02 s")) gate.step_fixed();
    ImGui::EndDisabled();
    ImGui::Text("%s  t %.2f s  frame %llu", w_.scene_name.c_str(), w_.clock.time,
                static_cast<unsigned long long>(w_.clock.frame));
    ImGui::SetNextItemWidth(90);
    ImGui::InputInt("##wave", &start_wave_);
    ImGui::SameLine();
    if (ImGui::SmallButton("Start at wave")) apply(model_.start_at_wave(start_wave_));
    ImGui::BeginDisabled(!model_.can_undo());
    if (ImGui::SmallButton("Undo")) apply(model_.undo());
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!model_.can_redo());
    if (ImGui::SmallButton("Redo")) apply(model_.redo());
    ImGui::EndDisabled();
    ImGui::SameLine();
    const std::size_t changes = model_.pending().size();
    ImGui::BeginDisabled(changes == 0);
    char label[48];
    std::snprintf(label, sizeof label, "Save to file (%zu)###save", changes);
    if (ImGui::SmallButton(label)) ask_where_ = true;
    ImGui::EndDisabled();
}

// Where the pointer is in the world. The line is always there: were it to come and go as
// the pointer crosses into the panel, the tree below would jump under the pointer on its
// way to an entry.
void WorkbenchView::pointer_line() {
    const ImGuiIO& io = ImGui::GetIO();
    std::optional<Vec2> at;
    if (!io.WantCaptureMouse)
        at = picker_.world_at(w_.system<DrawList>().viewport.mouse_to_canvas(static_cast<int>(io.MousePos.x),
                                                                             static_cast<int>(io.MousePos.y)));
    if (at)
        ImGui::TextColored(grey, "pointer at x %.3f  y %.3f", static_cast<double>(at->x), static_cast<double>(at->y));
    else
        ImGui::TextColored(grey, "pointer off the picture");
}

// The nodes at `depth` from `i` on, each with its active flag; a closed node's
// descendants are passed over.
void WorkbenchView::tree_nodes(const std::vector<WorkbenchModel::Node>& nodes, std::size_t& i, int depth) {
    while (i < nodes.size() && nodes[i].depth == depth) {
        const WorkbenchModel::Node& n = nodes[i++];
        ImGui::PushID(n.path.c_str());
        if (n.path[0] != '@') {
            bool on = n.active_self;
            if (ImGui::Checkbox("##active", &on)) apply(model_.set_active(n.path, on));
            ImGui::SameLine();
        }
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
        if (n.path == model_.selected()) flags |= ImGuiTreeNodeFlags_Selected;
        if (!n.has_children) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
        if (!n.active && n.path[0] != '@') ImGui::PushStyleColor(ImGuiCol_Text, grey);
        const bool open = ImGui::TreeNodeEx(n.name.c_str(), flags);
        if (!n.active && n.path[0] != '@') ImGui::PopStyleColor();
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) model_.select(n.path);
        if (n.has_children) {
            if (open) {
                tree_nodes(nodes, i, depth + 1);
                ImGui::TreePop();
            } else {
                while (i < nodes.size() && nodes[i].depth > depth) ++i;
            }
        }
        ImGui::PopID();
    }
}

void WorkbenchView::object_window() {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 size(std::clamp(io.DisplaySize.x * object_share, 280.0f, 460.0f), io.DisplaySize.y * band_height);
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - size.x - margin, io.DisplaySize.y * band_top), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    const std::string& sel = model_.selected();
    if (ImGui::Begin("Object")) {
        if (sel.empty()) {
            ImGui::TextColored(grey, "Click an object in the game or the tree.");
        } else if (!model_.has_object(sel)) {
            ImGui::TextColored(grey, "'%s' is gone.", sel.c_str());
        } else {
            ImGui::TextUnformatted(sel.c_str());
            if (const std::string copy = model_.copy_of(sel); !copy.empty()) ImGui::TextColored(grey, "%s", copy.c_str());
            auto copy_out = [this, &sel](const WorkbenchModel::Copy& c, const char* what) {
                if (!c.error.empty()) return apply(c.error);
                SDL_SetClipboardText(c.text.c_str());
                error_.clear();
                note_ = std::string("copied ") + sel + " " + what;
            };
            if (ImGui::SmallButton("Copy as JSON")) copy_out(model_.copy_data(sel), "as its data writes it");
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("The object's entry as its file has it, with the changes not saved yet");
            ImGui::SameLine();
            if (ImGui::SmallButton("Copy state")) copy_out(model_.copy_state(sel), "as it stands now");
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Every field as it is now in the running game");
            // The routines keep the window's foot in sight, however long the fields run; the
            // notes stand under the fields, so that one coming or going moves no field.
            if (ImGui::BeginChild("components", ImVec2(0, -(routines_h + notes_h_)))) {
                // The values take under half the width: the names beside them are long.
                ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.45f);
                object_keys();
                for (const WorkbenchModel::ComponentView& c : model_.components(sel)) {
                    ImGui::PushID(c.name.c_str());
                    bool on = c.enabled;
                    if (ImGui::Checkbox("##enabled", &on)) apply(model_.set_enabled(sel, c.name, on));
                    ImGui::SameLine();
                    if (ImGui::CollapsingHeader(c.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) component_fields(c);
                    ImGui::PopID();
                }
                ImGui::PopItemWidth();
            }
            ImGui::EndChild();
            const float notes_top = ImGui::GetCursorPosY();
            ImGui::PushTextWrapPos(0);
            if (!error_.empty()) ImGui::TextColored(red, "%s", error_.c_str());
            else if (!note_.empty()) ImGui::TextColored(grey, "%s", note_.c_str());
            ImGui::PopTextWrapPos();
            edit_note();
            notes_h_ = ImGui::GetCursorPosY() - notes_top;
            ImGui::Separator();
            ImGui::PushTextWrapPos(0);
            ImGui::TextColored(grey, "%s", help_.empty() ? "Point at a field for its help." : help_.c_str());
            ImGui::PopTextWrapPos();
            routines();
        }
    }
    keep_panel("Object");
    ImGui::End();
}

// What the last edit changed, and for a template's copy the offer to change the template.
void WorkbenchView::edit_note() {
    const FieldPath& last = model_.last_edit();
    if (last.object.empty() || !model_.has_object(last.object)) return;
    const std::string copy = model_.copy_of(last.object);
    if (copy.empty()) return;
    const std::string what = last.component.empty() ? last.field : last.component + "." + last.field;
    ImGui::PushTextWrapPos(0);
    ImGui::TextColored(gold, "Changed %s of %s only, %s.", what.c_str(), last.object.c_str(), copy.c_str());
    ImGui::PopTextWrapPos();
    const std::string tmpl = model_.template_of(last.object).substr(1);
    if (ImGui::SmallButton(("Apply to the template '" + tmpl + "'").c_str())) apply(model_.apply_to_template(last));
}

void WorkbenchView::object_keys() {
    const std::string& sel = model_.selected();
    if (sel[0] == '@') return;  // a template's own place is not where its copies go
    if (!ImGui::CollapsingHeader("Object", ImGuiTreeNodeFlags_DefaultOpen)) return;
    ImGui::PushID("##object");
    const char* help[][2] = {
        {"position", "Where the object stands, from its parent (world units; a drag snaps to 1/16)"},
        {"rotation", "Its turn about z, counter-clockwise (degrees)"},
        {"scale", "Its size against its art; a negative scale mirrors it"},
        {"tag", "What the game looks it up by (\"Player\", \"Enemy\", \"Ground\")"},
        {"layer", "Its physics layer: what its colliders touch (data/layers.json)"},
    };
    for (const auto& [key, line] : help) {
        const FieldPath at{sel, "", key};
        const json v = model_.value(at);
        ImGui::PushID(key);
        const std::string k = key_of(at);
        std::optional<json> changed;
        if (std::string_view(key) == "position") changed = drag_numbers(key, v, 3, 1.0f / 16);
        else if (std::string_view(key) == "rotation") {
            float d = v.is_number() ? v.get<float>() : 0;
            if (ImGui::DragFloat(key, &d, 1, 0, 0, "%.4g")) changed = d;
        } else if (std::string_view(key) == "scale") changed = drag_numbers(key, v, 2, 0.01f);
        else if (std::string_view(key) == "tag") changed = typed_text(key, v);
        else changed = pick_name(key, v, w_.layer_names);
        if (changed) set(at, changed->dump());
        help_for_last_item(std::string(key) + ": " + line);
        if (ImGui::IsItemDeactivated() && held_ == k) held_.clear();
        ImGui::PopID();
    }
    ImGui::PopID();
}

void WorkbenchView::component_fields(const WorkbenchModel::ComponentView& c) {
    const std::string& sel = model_.selected();
    for (const WorkbenchModel::FieldView& f : model_.fields(sel, c.name)) {
        ImGui::PushID(f.info->name.c_str());
        const FieldPath at{sel, c.name, f.info->name};
        if (!f.info->settable) ImGui::PushStyleColor(ImGuiCol_Text, grey);  // state, not data
        field_editor(at, f);
        if (!f.info->settable) ImGui::PopStyleColor();
        help_for_last_item(f.label + ": " + model_.help_line(*c.type, *f.info));
        if (ImGui::IsItemDeactivated() && held_ == key_of(at)) held_.clear();
        ImGui::PopID();
    }
}

void WorkbenchView::help_for_last_item(const std::string& line) {
    if (!ImGui::IsItemHovered()) return;
    help_ = line;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30);
    ImGui::TextUnformatted(line.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A change from a widget still in use joins the edit it began: a number dragged, or typed
// after a double-click (each key changes it: "1.5" is one edit, not "1" and then "1.5").
void WorkbenchView::set(const FieldPath& at, const std::string& text) {
    const std::string k = key_of(at);
    const bool continues = held_ == k;
    held_ = ImGui::IsItemActive() ? k : std::string();
    apply(model_.set_field(at, text, continues));
}

void WorkbenchView::field_editor(const FieldPath& at, const WorkbenchModel::FieldView& view) {
    const FieldInfo& f = *view.info;
    const json& v = view.value;
    const char* label = view.label.c_str();
    std::optional<json> changed;
    switch (f.type->kind) {
    case FieldKind::bool_: {
        bool b = v.is_boolean() && v.get<bool>();
        if (ImGui::Checkbox(label, &b)) changed = b;
        break;
    }
    case FieldKind::int_:
        if (!f.enum_names.empty()) {
            changed = pick_name(label, v, f.enum_names);
        } else {
            int n = v.is_number_integer() ? v.get<int>() : 0;
            if (ImGui::DragInt(label, &n)) changed = n;
        }
        break;
    case FieldKind::float_:
    case FieldKind::double_: {
        float x = v.is_number() ? v.get<float>() : 0.0f;
        if (ImGui::DragFloat(label, &x, 0.01f, 0, 0, "%.4g")) changed = x;
        break;
    }
    case FieldKind::string: changed = typed_text(label, v); break;
    case FieldKind::vec2: changed = drag_numbers(label, v, 2, 0.01f); break;
    case FieldKind::vec3: changed = drag_numbers(label, v, 3, 0.01f); break;
    case FieldKind::color: {
        float c[4] = {number(v, 0), number(v, 1), number(v, 2), number(v, 3)};
        if (ImGui::ColorEdit4(label, c, ImGuiColorEditFlags_Float)) changed = json::array({c[0], c[1], c[2], c[3]});
        break;
    }
    case FieldKind::ref: changed = pick_target(at, label, v); break;
    case FieldKind::layer_mask: changed = pick_layers(label, v, w_.layer_names); break;
    case FieldKind::list:
    case FieldKind::call: {
        // As JSON text, set when Return is pressed.
        std::string text = v.dump();
        if (ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue)) set(at, text);
        return;
    }
    }
    if (changed) set(at, changed->dump());
}

// An object or component the field may point at, or none.
std::optional<json> WorkbenchView::pick_target(const FieldPath& at, const char* label, const json& v) {
    const std::string now = v.is_string() ? v.get<std::string>() : "(none)";
    std::optional<json> picked;
    if (ImGui::BeginCombo(label, now.c_str())) {
        if (ImGui::Selectable("(none)", v.is_null())) picked = nullptr;
        for (const std::string& path : model_.ref_targets(at))
            if (ImGui::Selectable(path.c_str(), now == path)) picked = path;
        ImGui::EndCombo();
    }
    return picked;
}

// Where each change to a template's copy goes, asked before the save writes anything.
void WorkbenchView::save_dialog() {
    if (!ask_where_) return;
    const auto& pending = model_.pending();
    const bool ask = std::any_of(pending.begin(), pending.end(),
                                 [](const WorkbenchModel::Pending& p) { return p.target == WorkbenchModel::Target::ask; });
    auto save = [this] {
        std::vector<std::string> files;
        const std::string e = model_.save(files);
        std::string list;
        for (const std::string& f : files) list += (list.empty() ? "" : ", ") + f;
        if (e.empty()) note_ = files.empty() ? "nothing to write: the files hold every change already" : "saved " + list;
        error_ = e;
        ask_where_ = false;
    };
    if (!ask && !ImGui::IsPopupOpen("Where do the changes go?")) return save();
    if (!ImGui::IsPopupOpen("Where do the changes go?")) ImGui::OpenPopup("Where do the changes go?");
    if (!ImGui::BeginPopupModal("Where do the changes go?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted("A copy of a template changed. Keep each change to the copy, or make it the template's?");
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const WorkbenchModel::Pending& p = pending[i];
        if (!(p.to_own && p.to_template)) continue;
        ImGui::PushID(static_cast<int>(i));
        const std::string what = p.at.object + ": " + (p.at.component.empty() ? "" : p.at.component + ".") + p.at.field;
        ImGui::TextUnformatted(what.c_str());
        ImGui::SameLine();
        if (ImGui::RadioButton("this copy", p.target == WorkbenchModel::Target::own)) model_.choose(i, WorkbenchModel::Target::own);
        ImGui::SameLine();
        if (ImGui::RadioButton(("the template '" + model_.template_of(p.at.object).substr(1) + "'").c_str(),
                               p.target == WorkbenchModel::Target::template_))
            model_.choose(i, WorkbenchModel::Target::template_);
        ImGui::PopID();
    }
    const bool decided = std::none_of(pending.begin(), pending.end(),
                                      [](const WorkbenchModel::Pending& p) { return p.target == WorkbenchModel::Target::ask; });
    ImGui::BeginDisabled(!decided);
    if (ImGui::Button("Save")) {
        ImGui::CloseCurrentPopup();
        save();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
        ImGui::CloseCurrentPopup();
        ask_where_ = false;
    }
    ImGui::EndPopup();
}

void WorkbenchView::routines() {
    const std::vector<WorkbenchModel::TaskView> tasks = model_.tasks(model_.selected());
    ImGui::Separator();
    ImGui::Text("Routines and delayed calls (%zu)", tasks.size());
    if (!ImGui::BeginChild("tasks")) {
        ImGui::EndChild();
        return;
    }
    if (tasks.empty()) ImGui::TextColored(grey, "none waiting");
    const double now = w_.clock.time;
    for (const WorkbenchModel::TaskView& t : tasks) {
        const bool next_frame = t.wake_time <= now;
        if (next_frame)
            ImGui::Text("%s #%llu  %s  next frame", task_kind(t.kind), static_cast<unsigned long long>(t.order), t.owner.c_str());
        else
            ImGui::Text("%s #%llu  %s  wakes at %.3f s (in %.3f s)", task_kind(t.kind),
                        static_cast<unsigned long long>(t.order), t.owner.c_str(), t.wake_time, t.wake_time - now);
    }
    ImGui::EndChild();
}

// Takes the model's answer as it is: an empty one clears the earlier error, and the note goes
// either way.
void WorkbenchView::apply(const std::string& error) {
    error_ = error;  // a refusal stays in sight until the next change
    note_.clear();
}

void attach_workbench(World& world, Renderer& renderer, FrameLoop& loop) {
    WorldImpl& w = impl_of(world);
    auto view = std::make_unique<WorkbenchView>(w, renderer);
    // The pointer is taken before the move empties view. The world then owns the view, while the
    // loop holds the address of its gate and a callback into it, so the view must live as long as
    // the loop uses either.
    WorkbenchView* v = view.get();
    w.add_system(std::move(view));
    loop.set_gate(&v->model().gate(), [v] { v->held_frame(); });
}

}  // namespace ek

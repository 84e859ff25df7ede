#include "engine/workbench/workbench_view.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdio>

#include "engine/app/runner.h"
#include "engine/input/input_system.h"
#include "engine/workbench/workbench.h"

namespace ek {

namespace {
using json = nlohmann::json;
constexpr float panel_w = 330, object_w = 470, margin = 8, routines_h = 150;
const ImVec4 grey{0.55f, 0.55f, 0.55f, 1}, red{1, 0.45f, 0.4f, 1};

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
}  // namespace

WorkbenchView::WorkbenchView(WorldImpl& w, Renderer& renderer) : w_(w), renderer_(&renderer), model_(w.world) {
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
    if (platform_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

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
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return io.WantCaptureKeyboard && e.key.keysym.sym != SDLK_F2;  // F2 always closes
    case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
    default: return false;
    }
}

void WorkbenchView::toggle() {
    shown_ = !shown_;
    if (!shown_) model_.gate().set_paused(false);  // a closed workbench leaves no game stopped
}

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
    scene_window();
    object_window();
    ImGui::Render();
    drawn_ = true;
}

void WorkbenchView::scene_window() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(margin, margin), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(panel_w, io.DisplaySize.y - 2 * margin), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        FrameGate& gate = model_.gate();
        if (ImGui::Button(gate.paused() ? "Resume" : "Pause")) gate.set_paused(!gate.paused());
        ImGui::SameLine();
        ImGui::BeginDisabled(!gate.paused());
        if (ImGui::Button("Step frame")) gate.step_frame();
        ImGui::SameLine();
        if (ImGui::Button("Step 0.02 s")) gate.step_fixed();
        ImGui::EndDisabled();
        ImGui::Text("%s  t %.3f s  frame %llu", w_.scene_name.c_str(), w_.clock.time,
                    static_cast<unsigned long long>(w_.clock.frame));
        ImGui::SetNextItemWidth(90);
        ImGui::InputInt("##wave", &start_wave_);
        ImGui::SameLine();
        if (ImGui::Button("Start at wave")) apply(model_.start_at_wave(start_wave_));
        ImGui::Separator();
        if (ImGui::BeginChild("tree")) {
            const std::vector<WorkbenchModel::Node> nodes = model_.tree();
            std::size_t i = 0;
            tree_nodes(nodes, i, 0);
        }
        ImGui::EndChild();
    }
    ImGui::End();
}

// The nodes at `depth` from `i` on, each with its active flag; a closed node's
// descendants are passed over.
void WorkbenchView::tree_nodes(const std::vector<WorkbenchModel::Node>& nodes, std::size_t& i, int depth) {
    while (i < nodes.size() && nodes[i].depth == depth) {
        const WorkbenchModel::Node& n = nodes[i++];
        ImGui::PushID(n.path.c_str());
        bool on = n.active_self;
        if (ImGui::Checkbox("##active", &on)) apply(model_.set_active(n.path, on));
        ImGui::SameLine();
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
        if (n.path == selected_) flags |= ImGuiTreeNodeFlags_Selected;
        if (!n.has_children) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
        if (!n.active) ImGui::PushStyleColor(ImGuiCol_Text, grey);
        const bool open = ImGui::TreeNodeEx(n.name.c_str(), flags);
        if (!n.active) ImGui::PopStyleColor();
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = n.path;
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
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - object_w - margin, margin), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(object_w, io.DisplaySize.y - 2 * margin), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Object")) {
        if (selected_.empty()) {
            ImGui::TextColored(grey, "Pick an object in the scene's tree.");
        } else if (!model_.has_object(selected_)) {
            ImGui::TextColored(grey, "'%s' is gone.", selected_.c_str());
        } else {
            ImGui::TextUnformatted(selected_.c_str());
            ImGui::SameLine();
            if (ImGui::Button("Copy as JSON")) {
                SDL_SetClipboardText(model_.copy_json(selected_).dump(2).c_str());
                note_ = "copied " + selected_ + " to the clipboard";
                error_.clear();
            }
            if (!error_.empty()) ImGui::TextColored(red, "%s", error_.c_str());
            else if (!note_.empty()) ImGui::TextColored(grey, "%s", note_.c_str());
            // The routines keep the window's foot in sight, however long the fields run.
            if (ImGui::BeginChild("components", ImVec2(0, -routines_h))) {
                for (const WorkbenchModel::ComponentView& c : model_.components(selected_)) {
                    ImGui::PushID(c.name.c_str());
                    bool on = c.enabled;
                    if (ImGui::Checkbox("##enabled", &on)) apply(model_.set_enabled(selected_, c.name, on));
                    ImGui::SameLine();
                    if (ImGui::CollapsingHeader(c.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) component_fields(c);
                    ImGui::PopID();
                }
            }
            ImGui::EndChild();
            routines();
        }
    }
    ImGui::End();
}

void WorkbenchView::component_fields(const WorkbenchModel::ComponentView& c) {
    const std::string& component = c.name;
    for (const WorkbenchModel::FieldView& f : model_.fields(selected_, component)) {
        ImGui::PushID(f.info->name.c_str());
        if (!f.info->settable) ImGui::PushStyleColor(ImGuiCol_Text, grey);  // state, not data
        field_editor({selected_, component, f.info->name}, f);
        if (!f.info->settable) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30);
            ImGui::TextUnformatted(model_.help_line(*c.type, *f.info).c_str());
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
        ImGui::PopID();
    }
}

void WorkbenchView::field_editor(const FieldPath& at, const WorkbenchModel::FieldView& view) {
    const FieldInfo& f = *view.info;
    const json& v = view.value;
    const char* label = f.name.c_str();
    auto set = [&](const json& value) { apply(model_.set_field(at, value.dump())); };
    switch (f.type->kind) {
    case FieldKind::bool_: {
        bool b = v.is_boolean() && v.get<bool>();
        if (ImGui::Checkbox(label, &b)) set(b);
        return;
    }
    case FieldKind::int_:
        if (!f.enum_names.empty()) {
            const std::string now = v.is_string() ? v.get<std::string>() : v.dump();
            if (ImGui::BeginCombo(label, now.c_str())) {
                for (const std::string& name : f.enum_names)
                    if (ImGui::Selectable(name.c_str(), name == now)) set(name);
                ImGui::EndCombo();
            }
        } else {
            int n = v.is_number_integer() ? v.get<int>() : 0;
            if (ImGui::DragInt(label, &n)) set(n);
        }
        return;
    case FieldKind::float_:
    case FieldKind::double_: {
        float x = v.is_number() ? v.get<float>() : 0.0f;
        if (ImGui::DragFloat(label, &x, 0.01f)) set(x);
        return;
    }
    case FieldKind::string: {
        // Set when Return is pressed: a name half typed ("knight/id") would be looked up.
        std::string s = v.is_string() ? v.get<std::string>() : "";
        if (ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue)) set(s);
        return;
    }
    case FieldKind::vec2: {
        float xy[2] = {number(v, 0), number(v, 1)};
        if (ImGui::DragFloat2(label, xy, 0.01f)) set(json::array({xy[0], xy[1]}));
        return;
    }
    case FieldKind::vec3: {
        float xyz[3] = {number(v, 0), number(v, 1), number(v, 2)};
        if (ImGui::DragFloat3(label, xyz, 0.01f)) set(json::array({xyz[0], xyz[1], xyz[2]}));
        return;
    }
    case FieldKind::color: {
        float c[4] = {number(v, 0), number(v, 1), number(v, 2), number(v, 3)};
        if (ImGui::ColorEdit4(label, c, ImGuiColorEditFlags_Float)) set(json::array({c[0], c[1], c[2], c[3]}));
        return;
    }
    case FieldKind::ref: {
        const std::string now = v.is_string() ? v.get<std::string>() : "(none)";
        if (ImGui::BeginCombo(label, now.c_str())) {
            if (ImGui::Selectable("(none)", v.is_null())) set(nullptr);
            for (const std::string& path : model_.ref_targets(at))
                if (ImGui::Selectable(path.c_str(), now.rfind(path, 0) == 0)) set(path);
            ImGui::EndCombo();
        }
        return;
    }
    case FieldKind::list:
    case FieldKind::layer_mask:
    case FieldKind::call: break;
    }
    // The rest as JSON text, set when Return is pressed.
    std::string text = v.dump();
    if (ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue)) apply(model_.set_field(at, text));
}

void WorkbenchView::routines() {
    const std::vector<WorkbenchModel::TaskView> tasks = model_.tasks(selected_);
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

void WorkbenchView::apply(const std::string& error) {
    error_ = error;  // a refusal stays in sight until the next change
    note_.clear();
}

void attach_workbench(World& world, Renderer& renderer, FrameLoop& loop) {
    WorldImpl& w = impl_of(world);
    auto view = std::make_unique<WorkbenchView>(w, renderer);
    WorkbenchView* v = view.get();
    w.add_system(std::move(view));
    loop.set_gate(&v->model().gate(), [v] { v->held_frame(); });
}

}  // namespace ek

#pragma once
// The workbench drawn with Dear ImGui over the game's picture: F2 shows and hides it.
// While shown it takes the window's mouse and keys it wants before the game does: a
// click in the game's picture picks an object and a drag moves it (unless "Pick in the
// view" is off), Ctrl+Z and Ctrl+Shift+Z undo and redo. Hidden, it changes nothing in the
// game's frames.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world_impl.h"
#include "engine/render/renderer.h"
#include "engine/workbench/imgui_painter.h"
#include "engine/workbench/picker.h"
#include "engine/workbench/workbench_model.h"

union SDL_Event;

namespace ek {

class WorkbenchView : public Subsystem, public RenderOverlay {
public:
    WorkbenchView(WorldImpl& w, Renderer& renderer);
    ~WorkbenchView() override;
    WorkbenchView(const WorkbenchView&) = delete;
    WorkbenchView& operator=(const WorkbenchView&) = delete;
    // After the debug overlay, before the renderer shows the picture.
    int order() const override { return 85; }
    void draw(float dt) override;
    // A frame the pause holds: the window's events, then every part draws again at no
    // time passing, the workbench included.
    void held_frame();

    void paint(SDL_Renderer* renderer) override;
    void renderer_closing() override;
    bool painting() const override { return shown_; }

    WorkbenchModel& model() { return model_; }
    Picker& picker() { return picker_; }
    bool shown() const { return shown_; }
    void set_shown(bool on);

    // Where the panels stood in the last frame built, in the window's units.
    struct Panel {
        std::string name;
        float x = 0, y = 0, w = 0, h = 0;
    };
    const std::vector<Panel>& panels() const { return panels_; }

private:
    bool offer(const SDL_Event& e);
    bool offer_pointer(const SDL_Event& e);
    bool over_panel(const SDL_Event& e) const;
    void toggle() { set_shown(!shown_); }
    void build_frame();
    void scene_window();
    void scene_controls();
    void pointer_line();
    void object_window();
    void save_dialog();
    void view_marks();
    void tree_nodes(const std::vector<WorkbenchModel::Node>& nodes, std::size_t& i, int depth);
    void object_keys();
    void component_fields(const WorkbenchModel::ComponentView& c);
    void field_editor(const FieldPath& at, const WorkbenchModel::FieldView& view);
    std::optional<nlohmann::json> pick_target(const FieldPath& at, const char* label, const nlohmann::json& v);
    void help_for_last_item(const std::string& line);
    void edit_note();
    void routines();
    void set(const FieldPath& at, const std::string& text);
    void apply(const std::string& error);
    void keep_panel(const char* name);

    WorldImpl& w_;
    Renderer* renderer_;
    WorkbenchModel model_;
    Picker picker_;
    ImguiPainter painter_;
    bool platform_ = false;  // ImGui's SDL window backend is running
    bool shown_ = false;
    bool drawn_ = false;     // ImGui's draw data is this view's latest frame
    bool pick_in_view_ = true;
    bool ask_where_ = false;  // the save waits for where the changes to copies go
    std::string held_;        // the field whose widget is in use (a drag, typing), whose edits join
    std::string help_;        // the line of help of the field last pointed at
    std::string error_;       // the last change refused
    std::string note_;        // what was copied or saved
    float notes_h_ = 0;       // how tall the notes under the object's fields stood last frame
    std::vector<Panel> panels_;
    int start_wave_ = 1;
};

}  // namespace ek

#pragma once
// The workbench drawn with Dear ImGui over the game's picture: F2 shows and hides it.
// While shown it takes the window's mouse and keys it wants before the game does; hidden,
// it changes nothing in the game's frames.
#include <string>

#include "engine/core/world_impl.h"
#include "engine/workbench/imgui_painter.h"
#include "engine/workbench/workbench_model.h"
#include "engine/render/renderer.h"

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

    WorkbenchModel& model() { return model_; }

private:
    bool offer(const SDL_Event& e);
    void toggle();
    void build_frame();
    void scene_window();
    void object_window();
    void tree_nodes(const std::vector<WorkbenchModel::Node>& nodes, std::size_t& i, int depth);
    void component_fields(const WorkbenchModel::ComponentView& c);
    void field_editor(const FieldPath& at, const WorkbenchModel::FieldView& view);
    void routines();
    void apply(const std::string& error);

    WorldImpl& w_;
    Renderer* renderer_;
    WorkbenchModel model_;
    ImguiPainter painter_;
    bool platform_ = false;  // ImGui's SDL window backend is running
    bool shown_ = false;
    bool drawn_ = false;     // ImGui's draw data is this view's latest frame
    std::string selected_;
    std::string error_;  // the last change refused
    std::string note_;   // what was copied
    int start_wave_ = 1;
};

}  // namespace ek

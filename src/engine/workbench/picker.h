#pragma once
// Picking and moving objects in the game's picture, from pointer events in canvas pixels
// (1920 x 1080) as the window or a recording gives them. A click picks the topmost object
// under the pointer, and a click again at the same place the next one beneath it; a drag
// moves the picked object (or, away from it, the topmost one), its position snapped to
// the art's pixel (1/16 of a unit) in the world or to whole canvas pixels for a widget of
// the screen, each drag one edit of the model.
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

namespace ek {

class Object;
class WorkbenchModel;
template <class>
struct EnginePart;
class World;

class Picker {
public:
    Picker(EnginePart<World>& w, WorkbenchModel& model) : w_(w), model_(model) {}

    static constexpr float snap = 1.0f / 16;  // the art's pixel, in world units
    static constexpr float click_slop = 6;    // canvas pixels a click may wander

    // What stands under a canvas point, topmost first: the widgets of the screen that
    // draw or take taps, objects that draw nothing (a spawn point) near their place, where
    // the workbench marks them, the world's sprites as they are drawn over each other,
    // then colliders; inactive objects after all the active ones.
    std::vector<std::string> under(Vec2 canvas) const;
    // An object that draws nothing (no sprite, collider or widget of the screen): the
    // workbench marks its place, where a click finds it.
    static bool marked(const Object& o);
    // Takes a pointer event of the view; false for one that is not a pointer's.
    bool pointer(const InputEvent& e);

    bool dragging() const { return dragging_; }
    // The world point under a canvas point, through the main camera; none without one.
    std::optional<Vec2> world_at(Vec2 canvas) const;
    std::optional<Vec2> canvas_at(Vec2 world) const;
    // The picked object's outline in canvas pixels (four corners), for the view to draw.
    std::optional<std::vector<Vec2>> outline(const std::string& path) const;

private:
    struct Hit {
        Object* object;
        int group;  // 0 inactive, 1 colliders, 2 sprites, 3 marks, 4 the screen's widgets
        int layer = 0, order = 0;
        std::size_t seq = 0;
    };
    std::vector<Hit> hits(Vec2 canvas) const;
    void begin_drag();
    void drag_to(Vec2 canvas);

    EnginePart<World>& w_;
    WorkbenchModel& model_;
    int pointer_ = -1;  // the pointer held down, or -1
    Vec2 down_at_{}, last_click_{-1e9f, -1e9f};
    std::vector<std::string> under_down_;
    bool dragging_ = false;
    std::string target_;     // what the pointer went down on, to drag
    bool on_screen_ = false;  // the target is a widget of the screen (UiRect)
    Vec3 origin_{};           // its position when the drag began: local, or the widget's
    Vec2 origin_world_{};
    bool first_move_ = true;  // the first move of a drag starts its edit
};

}  // namespace ek

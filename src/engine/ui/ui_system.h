#pragma once
// The UI's turns in the frame: routing this frame's pointer and key events to buttons
// (after input), and drawing the widgets as screen quads (over the world's sprites).
#include <vector>

#include "engine/core/world_impl.h"
#include "engine/ui/text_render.h"
#include "platform/ui.h"

namespace ek {

class Input;
struct InputEvent;
class DrawList;

template <>
struct EnginePart<UiRect>;
using UiSystem = EnginePart<UiRect>;

template <>
struct EnginePart<UiRect> : public Subsystem {
public:
    explicit EnginePart(WorldImpl& w);
    int order() const override { return 20; }
    void begin_frame(float unscaled_dt) override;
    void draw(float dt) override;
    void scene_unloading() override;

    void add(UiRect* r);
    void remove(UiRect* r);
    void changed() { dirty_ = true; }
    TextRenderer& text() { return text_; }

    // A laid-out widget, in drawing order (parents first, children in order).
    struct Node {
        UiRect* rect;
        int parent;  // index of the nearest UiRect above, or -1 for the canvas
        UiImage* image;
        UiText* text;
        UiButton* button;
    };
    const std::vector<Node>& layout();
    // The screen's unsafe edges, as the host last measured them, and the part of a box
    // clear of them.
    void set_safe_insets(SafeInsets i);
    const SafeInsets& safe_insets() const { return insets_; }
    UiRect::Box safe_part(const UiRect::Box& b) const;
    // The topmost interactable button under a canvas point (inside the modal panel, if
    // one is shown).
    UiButton* button_at(float x, float y);
    // Whether node i may take input: everything, unless a modal panel is shown, then
    // only that panel's tree.
    bool reachable(std::size_t i) const;

private:
    struct Hold {
        bool is_key;
        int pointer;
        std::string key;
        Ref<UiButton> button;
        std::string holds;  // what the button holds down, as it was when pressed
    };
    void visit(Object& o, int parent);
    void press(Hold h);
    void release(std::size_t hold_index, bool over);
    void route(const InputEvent& e);

    WorldImpl& w_;
    Input& input_;
    DrawList& draw_list_;
    TextRenderer text_;
    std::vector<UiRect*> rects_;   // registered, unordered
    std::vector<Node> nodes_;
    std::vector<Color> dims_;  // per node, while drawing
    bool dirty_ = true;
    std::vector<Hold> holds_;
    std::vector<Object*> roots_;
    int modal_ = -1;  // the topmost shown modal node, as of the last layout
    SafeInsets insets_;
};

UiSystem& ui_system(World& w);

}  // namespace ek

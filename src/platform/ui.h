#pragma once
// UI widgets on the canvas: 1920 x 1080 reference pixels, x right, y down, scaled to the
// window with letterbox bars. Widgets draw in hierarchy order (parents first, children in
// order) and only on active objects.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/listener.h"
#include "platform/object.h"

namespace ek {

// Placement relative to the parent's UiRect (the canvas for a root): the anchor point is
// at `anchor` (0..1 of the parent, from its top-left), the rectangle's `pivot` (0..1 of
// itself) sits `position` pixels from it.
// How far the screen's notch and rounded corners reach into the canvas from each edge, in
// canvas pixels (the host measures them; none on the desktop).
struct SafeInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeInsets&) const = default;
};
SafeInsets safe_insets(World& w);

class UiRect : public Component {
    EK_TYPE(UiRect);
public:
    UiRect() { listen_to_transform(); }
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    // For a rect at the root of its tree: trees draw (and take pointers) by order, the
    // highest on top, then by creation.
    int order = 0;
    // While shown, pointers and keys press only the buttons inside it (a menu over a
    // level that must not reach the game beneath). The topmost shown one wins.
    bool modal = false;
    // Fills the part of its parent's box that is clear of the screen's notch and rounded
    // corners (anchor, pivot, position and size are then unused): what is anchored inside
    // it stays in reach while the world behind runs to the screen's edges.
    bool safe_area = false;

    // Canvas rectangle as of the last layout (the UI input or drawing phase).
    struct Box {
        float x = 0, y = 0, w = 0, h = 0;
        bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    };
    const Box& box() const { return box_; }
    // Lays out this rect and its parents now.
    Box compute_box() const;

    void on_enable() override;
    void on_disable() override;
    void on_transform_set() override;  // a new parent changes the drawing order

private:
    template <class>
    friend struct EnginePart;
    Box box_;
};

// A coloured, optionally textured rectangle filling its UiRect.
class UiImage : public Component {
    EK_TYPE(UiImage);
public:
    Color color{1, 1, 1, 1};
    std::string sprite;  // a named sprite; "" draws plain colour

    // Shows a sprite made at run time (a writable texture, say) instead of the named one.
    void set_sprite(const SpriteDef& def) {
        custom_ = def;
        has_custom_ = true;
    }
    void set_texture(TextureId t);  // the whole texture
    void clear_custom() { has_custom_ = false; }
    const SpriteDef* current() const;

    void on_enable() override;
    void on_disable() override;

private:
    SpriteDef custom_{};
    bool has_custom_ = false;
};

// A texture holding one rendered line of text, reused while the text fits.
struct TextSlot {
    TextureId texture = 0;
    int cap_w = 0, cap_h = 0;  // texture size
    int w = 0, h = 0;          // what the last render covers, from the top-left
};

class UiText : public Component {
    EK_TYPE(UiText);
public:
    enum class Align { left, center, right };
    std::string text;
    int font_size = 32;  // canvas pixels
    Color color{1, 1, 1, 1};
    Align align = Align::center;

    void set_text(std::string t) { text = std::move(t); }
    // How often the text has been rendered into its texture: setting the same text again
    // renders nothing.
    std::uint32_t render_count() const { return renders_; }
    // Renders now if the text changed; the texture and the size of what was rendered.
    void refresh();
    const TextSlot& rendered() const { return slot_; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;  // the texture goes with the text

private:
    std::string rendered_;
    int rendered_size_ = 0;
    float rendered_scale_ = 0;  // screen pixels a canvas pixel, as rendered
    bool rendered_once_ = false;
    TextSlot slot_;
    std::uint32_t renders_ = 0;
};

class UiButton : public Component {
    EK_TYPE(UiButton);
    enum class Event { press, release, click };
    bool interactable = true;
    std::string key;  // keys that drive the button as if a pointer held it ("Left A", "J")
    // What the button holds down for the game's input while it is held: key names, or
    // "Pointer" for the pointer button ("Right", "Space"). A pointer that presses a button
    // is the button's, never the game's pointer.
    std::string holds;
    Color pressed_color{0.75f, 0.75f, 0.75f, 1};  // multiplies the image's colour while held
    // Multiplies the colours of the button and everything under it while not interactable.
    Color disabled_color{0.5f, 0.5f, 0.55f, 0.6f};
    // Bound in scene data, resolved when the data loads.
    std::vector<Call> on_press, on_release, on_click;

    // A listener added from code, {owner, &Owner::method}: dropped once its owner is gone.
    using ListenerId = std::uint64_t;
    ListenerId add_listener(Event e, Listener<> listener);
    bool remove_listener(ListenerId id);
    // Removes every listener `owner` added; the bound ones stay.
    void remove_listeners_of(const Component& owner);
    std::size_t listener_count(Event e) const;

    // Pointers and keys holding the button now.
    int held() const { return held_; }
    bool pressed() const { return held_ > 0; }

    // Runs the bound and run-time listeners of `e`, each guarded; reports to the event dump.
    void fire(Event e);

    void on_enable() override;
    void on_disable() override;

private:
    template <class>
    friend struct EnginePart;
    struct Added {
        ListenerId id;
        Event event;
        Listener<> listener;
    };
    std::vector<Added> added_;
    ListenerId next_id_ = 1;
    int held_ = 0;
};

// A value in [min_value, max_value]; the fill child's width follows it.
class UiSlider : public Component {
    EK_TYPE(UiSlider);
public:
    float min_value = 0;
    float max_value = 1;
    Ref<UiRect> fill;  // its width is the slider's width times the fraction

    float value() const { return value_; }
    void set_value(float v);
    float fraction() const;

    void on_create() override { set_value(value_); }

private:
    float value_ = 0;
};

void register_ui_types();

}  // namespace ek

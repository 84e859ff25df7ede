#pragma once
// Input as the game sees it: keys by name, the "Horizontal" axis, the "Jump" button and
// the primary pointer. Pointers and keys also drive UI buttons (see ui.h); a button may
// hold keys or the pointer button in turn, so that touch buttons play a keyboard game.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

class World;

// One input event. Pointer positions are canvas coordinates (1920 x 1080, y down), so a
// recording does not depend on the window. Pointer 0 is the mouse; fingers get ids from 1.
struct InputEvent {
    // focus_lost: the player stopped seeing the game (the page hidden, the phone locked, the
    // window minimised). It is input so that a recording keeps it and its replay pauses
    // where the game did.
    enum class Type { pointer_down, pointer_move, pointer_up, key_down, key_up, focus_lost };
    Type type = Type::pointer_down;
    int pointer = 0;
    float x = 0, y = 0;
    std::string key;  // SDL key names: "Left", "A", "Space", "Escape", "F1"
    bool operator==(const InputEvent&) const = default;

    static InputEvent down(int id, float x, float y) { return {Type::pointer_down, id, x, y, {}}; }
    static InputEvent move(int id, float x, float y) { return {Type::pointer_move, id, x, y, {}}; }
    static InputEvent up(int id, float x, float y) { return {Type::pointer_up, id, x, y, {}}; }
    static InputEvent key_press(std::string k) { return {Type::key_down, 0, 0, 0, std::move(k)}; }
    static InputEvent key_release(std::string k) { return {Type::key_up, 0, 0, 0, std::move(k)}; }
    static InputEvent focus_lost() { return {Type::focus_lost, 0, 0, 0, {}}; }

    // Where a pointer event goes whose position is not a finite number (a window of no
    // size): off the canvas, so a release still lets go of its button but clicks nothing.
    static constexpr float off_canvas = -1;
    // Pointer ids a recording may use: far more fingers than a screen can hold.
    static constexpr int max_pointer_id = 1023;
};

// Key names in any case, as their ASCII lower case: a name is looked up as it is given,
// without a lowered copy.
struct KeyNameLess {
    using is_transparent = void;
    static constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
    bool operator()(std::string_view a, std::string_view b) const {
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (lower(a[i]) != lower(b[i])) return lower(a[i]) < lower(b[i]);
        return a.size() < b.size();
    }
};

class Input {
public:
    // Queues an event for the next frame's input phase (tests, replays).
    void inject(InputEvent e) { pending_.push_back(std::move(e)); }

    // "Horizontal": -1..1, eased toward the held direction (Left/A against Right/D).
    float axis(std::string_view name) const;
    // "Jump" (Space) or any key name: held, and went down this frame. A key held by a
    // button counts as held.
    bool button(std::string_view name) const;
    bool button_down(std::string_view name) const;
    bool key(std::string_view name) const;
    bool key_down(std::string_view name) const;
    // The mouse or the first finger that did not land on a button, or a button holding
    // "Pointer".
    bool pointer_held() const { return primary_ >= 0 || key(pointer_key); }
    bool pointer_down() const { return primary_went_down_ || key_down(pointer_key); }
    // The name under which a button holds the pointer button.
    static constexpr std::string_view pointer_key = "Pointer";

    // This frame's events, in order (the UI routes them).
    const std::vector<InputEvent>& frame_events() const { return frame_; }

    // Units per second the axis moves toward its target.
    static constexpr float axis_rate = 3.0f;

private:
    template <class>
    friend struct EnginePart;
    void begin(float unscaled_dt);  // takes the pending events as this frame's
    void apply(const InputEvent& e);
    // A button holds (or lets go of) a key, or "Pointer", as a finger on it would.
    void hold(std::string_view name, bool down);
    void release_holds();
    void forget_went_down();
    // The pointer went down on a button: it is the button's, not the game's pointer.
    void claim(int pointer);

    std::vector<InputEvent> pending_;
    std::vector<InputEvent> frame_;
    // Key names in lower case: a lookup costs log n, so a flood of key events stays cheap.
    using Names = std::set<std::string, KeyNameLess>;
    Names held_;                                     // held
    Names went_down_;                                // pressed this frame
    std::multiset<std::string, KeyNameLess> holds_;  // held by buttons (UiButton::holds)
    std::set<int> pointers_;        // pointer ids held
    // The nodes those sets let go of, kept for the next name or pointer: a key or a finger
    // pressed again and again takes nothing new from the heap.
    std::vector<Names::node_type> spare_names_;
    std::vector<std::set<int>::node_type> spare_pointers_;
    std::vector<int> claimed_now_;  // landed on a button in this frame
    int primary_ = -1;
    bool primary_went_down_ = false;
    int primary_down_ = -1;  // the pointer that made primary_went_down_
    float horizontal_ = 0;
};

Input& input(World& w);

}  // namespace ek

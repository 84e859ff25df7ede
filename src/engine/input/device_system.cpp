/*
 * Gathers what the game asks of the device and passes it to the host. The wish for a lit screen is
 * settled once a frame in begin_frame, which also looks through that frame's input events for a
 * lost focus and tells the listeners. Vibration goes out at once, if the player's setting allows
 * it.
 */
#include "engine/input/device_system.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/input/input_system.h"
#include "platform/settings.h"

namespace ek {

void DeviceSystem::begin_frame(float) {
    const auto& events = w_.system<InputSystem>().input().frame_events();
    const bool lost = std::any_of(events.begin(), events.end(),
                                  [](const InputEvent& e) { return e.type == InputEvent::Type::focus_lost; });
    // A hidden page has let go of the screen already, and a game no one sees needs no screen.
    if (lost) told_ = wish_ = false;
    // The host hears only changes: from told_ false, wishes of true, true, false over three frames
    // make two calls, on then off.
    if (wish_ != told_) {
        told_ = wish_;
        if (!w_.beside) host::keep_screen_awake(told_);
    }
    // A wish lasts one frame, so it must be made again each frame to hold.
    wish_ = false;
    if (!lost) return;
    std::erase_if(listeners_, [](const auto& l) { return !l.second.owner(); });
    // A listener may add or remove listeners: the ones there were when the event came hear it.
    std::vector<Listener<>> now;
    for (const auto& l : listeners_) now.push_back(l.second);
    // The owner is looked up again because an earlier listener may have ended it.
    for (const Listener<>& l : now)
        if (Component* owner = l.owner().get()) w_.guarded(*owner, "focus lost", l);
}

FocusListenerId DeviceSystem::add(Listener<> l) {
    std::erase_if(listeners_, [](const auto& d) { return !d.second.owner(); });
    listeners_.emplace_back(next_id_, l);
    return next_id_++;
}

void DeviceSystem::remove(FocusListenerId id) {
    std::erase_if(listeners_, [&](const auto& l) { return l.first == id; });
}

void DeviceSystem::vibrate(int milliseconds) {
    // 0 becomes 1 and 5000 becomes 1000; buzzes_ records the clamped length even where the host is
    // not called.
    milliseconds = std::clamp(milliseconds, 1, 1000);
    buzzes_.push_back(milliseconds);
    if (!w_.beside && !w_.watched) host::vibrate(milliseconds);
}

// --- the game's side ---

namespace {
DeviceSystem& device(World& w) { return impl_of(w).system<DeviceSystem>(); }
}  // namespace

FocusListenerId add_focus_lost_listener(World& w, Listener<> l) { return device(w).add(l); }
void remove_focus_lost_listener(World& w, FocusListenerId id) { device(w).remove(id); }
void keep_screen_awake(World& w) { device(w).want_awake(); }
bool screen_kept_awake(World& w) { return device(w).kept_awake(); }

bool has_keyboard(World&) { return host::has_keyboard(); }

void vibrate(World& w, int milliseconds) {
    if (vibration_on(w)) device(w).vibrate(milliseconds);
}

// Unset counts as on.
bool vibration_on(World& w) { return w.settings().get_int(kVibrationKey, 1) != 0; }

void set_vibration_on(World& w, bool on) {
    if (on == vibration_on(w)) return;
    w.settings().set_int(kVibrationKey, on ? 1 : 0);
    w.settings().flush();
}

}  // namespace ek

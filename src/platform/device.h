#pragma once
// The device around the game, as the host reports it: the player looking away (the page
// hidden, the phone locked, the window minimised), the screen kept awake while playing, and
// a short buzz where the device has one.
#include <cstdint>

#include "platform/listener.h"

namespace ek {

class World;

// `l` is called in the input phase of a frame in which the player stopped seeing the game,
// until it is removed or its owner is gone.
using FocusListenerId = std::uint64_t;
FocusListenerId add_focus_lost_listener(World& w, Listener<> l);
void remove_focus_lost_listener(World& w, FocusListenerId id);

// Keeps the screen from dimming through the next frame: a behaviour calls it in every frame
// that wants it (a level being played), so the screen may sleep once none does.
void keep_screen_awake(World& w);
// Whether the last frame asked for it.
bool screen_kept_awake(World& w);

// Whether the player has a keyboard to hand: always on the desktop; in a browser, where
// the screen has a pointer that hovers (a mouse, a trackpad) or once a key was pressed.
// A phone's touch screen has none, and a line naming keys means nothing there.
bool has_keyboard(World& w);

// A buzz of this many milliseconds where the device can, unless the player turned it off.
void vibrate(World& w, int milliseconds);
// The player's choice, kept in the settings store ("Vibration", 0 or 1, default 1).
bool vibration_on(World& w);
void set_vibration_on(World& w, bool on);

}  // namespace ek

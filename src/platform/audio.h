#pragma once
// Sound as game code sees it: effects by name from data/sounds.json, and the player's
// volume and mute switch. Sound is output only: nothing here changes the game, and with
// no audio device (headless, --mute) every call answers the same and nothing is heard.
#include <string_view>

namespace ek {

class World;

// Plays a short effect. An unknown name is logged once.
void play_sound(World& w, std::string_view name);

// The player's choice, kept in the settings store ("SoundVolume", 0..1, default 0.8;
// "SoundMuted", 0 or 1) and written when it changes.
float volume(World& w);
void set_volume(World& w, float v);
bool muted(World& w);
void set_muted(World& w, bool on);

}  // namespace ek

#pragma once
// The game's sounds as data/sounds.json describes them: short effects made of a few
// synthesised layers, looping tunes written as notes, and the cues that play them.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ek {

class Log;

enum class Wave { square, triangle, sine, noise };

// What a file may ask for; a value outside these is a data error.
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 48000;
inline constexpr float kMaxEffectSeconds = 3;  // effects are short, whatever their layers say
inline constexpr float kMaxTuneSeconds = 120;
inline constexpr float kMinEdgeSeconds = 0.001f;  // attack and release: shorter ones click
inline constexpr float kMaxEdgeSeconds = 3;
inline constexpr int kMaxLayers = 8;  // of an effect; and voices of a tune, and how many of its notes ring at once
inline constexpr float kMaxBankSeconds = 240;  // of samples in all, effects and tunes together

// One tone or noise: its pitch glides from `from` to `to` Hz (for noise: how often a new
// random value is drawn) over `seconds`, starting `delay` seconds into the effect; it
// rises over `attack` seconds and fades over the last `release` seconds.
struct SynthLayer {
    Wave wave = Wave::square;
    float from = 440, to = 440;
    float seconds = 0.1f;
    float delay = 0;
    float attack = 0.005f, release = 0.05f;
    float volume = 0.3f;  // peak, of full scale
    float duty = 0.5f;    // square: the part of each period that is high
};

struct SoundDef {
    std::string name;
    std::vector<SynthLayer> layers;
    float seconds() const;  // delay + length of the longest layer
};

// A note of a tune, in beats from the start of the loop.
struct NoteDef {
    float frequency = 0;  // Hz
    double start = 0, length = 1;
};

struct TuneVoice {
    Wave wave = Wave::triangle;
    float volume = 0.1f;
    float duty = 0.5f;
    float attack = 0.01f, release = 0.08f;  // per note: a rise within it, a fade after it
    std::vector<NoteDef> notes;              // rests are gaps
    double beats = 0;                        // the voice's length, rests included
};

struct TuneDef {
    std::string name;
    float tempo = 100;  // quarter notes a minute
    std::vector<TuneVoice> voices;
    double beats = 0;  // the loop's length
    double seconds() const { return beats * 60.0 / static_cast<double>(tempo); }
};

// Cues: world events that play an effect, by the name of the object they concern.
enum class CueEvent { instantiate, destroy, activate, deactivate, count };

struct SoundBank {
    int rate = 22050;  // samples a second of everything synthesised
    std::vector<SoundDef> sounds;
    std::vector<TuneDef> tunes;
    std::map<std::string, int, std::less<>> cues[static_cast<int>(CueEvent::count)];  // object name -> sound
    std::map<std::string, int, std::less<>> music;  // scene name -> tune

    int sound(std::string_view name) const;  // -1: none
    std::vector<std::string> sound_names() const;
    int tune(std::string_view name) const;
};

// Reads data_dir/sounds.json. Errors go to the log, naming the file, the sound or tune and
// the field; a sound or tune with an error is left out, the rest stays usable. False when
// the file itself could not be used (then the bank is empty).
bool load_sound_bank(const std::string& data_dir, SoundBank& out, Log& log);
// The same from text in memory; `file` names it in errors.
bool parse_sound_bank(std::string_view text, const std::string& file, SoundBank& out, Log& log);

// A voice's notes: "A4/8 C5/8. r/4 G#3/2 | Bb2" (note name, optional # or b, octave 0-8,
// then /1 /2 /4 /8 /16 /32 for its length, a quarter when none, and a dot for half as
// long again; r is a rest; | marks a bar and is skipped). False with a reason that names
// the token.
bool parse_notes(std::string_view text, std::vector<NoteDef>& out, double& beats, std::string& error);

}  // namespace ek

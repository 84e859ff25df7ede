/*
 * Turns world events and the game's calls into sound on an attached output. Effects go out as they
 * are asked for, while the tune is only noted and waits for begin_frame. Tune and gain are sent
 * when they differ from the last value sent. The bank, the counts and the wanted tune are kept up
 * with or without an output. Volume and mute live in the world's settings, where gain() reads them
 * anew each time.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_output.h"
#include "engine/core/names.h"
#include "engine/data/data_faults.h"
#include "engine/data/name_check.h"
#include "engine/input/input_system.h"
#include "platform/audio.h"
#include "platform/object.h"

namespace ek {

AudioSystem::AudioSystem(WorldImpl& w) : w_(w) {
    read_data_file(w_, "sounds.json", [this] { load_sound_bank(w_.data_dir, bank_, w_.log); });
    requests_.assign(bank_.sounds.size(), 0);
    // Called by hand for the scene the world already has, since the listener is added only
    // afterwards.
    scene_loaded(w_.scene_name, w_.scene_index);
    w_.add_listener(*this);
}

AudioSystem::~AudioSystem() { w_.remove_listener(*this); }

void AudioSystem::attach(AudioOutput* out) {
    out_ = out;
    // -1 would not do here, as it is a real request for no tune; -2 differs from any wanted tune,
    // so the next send goes through.
    sent_tune_ = -2;
    sent_gain_ = -1;
}

void AudioSystem::replace_bank(SoundBank bank) {
    // Counts move by name while bank_ still holds the old indices: a sound that goes from index 3
    // to 0 takes requests_[3] into counts[0]. A new name starts at 0, and a name that is gone
    // loses its count.
    std::vector<int> counts(bank.sounds.size(), 0);
    for (std::size_t i = 0; i < bank.sounds.size(); ++i)
        if (int old = bank_.sound(bank.sounds[i].name); old >= 0) counts[i] = requests_[static_cast<std::size_t>(old)];
    bank_ = std::move(bank);
    requests_ = std::move(counts);
    reported_.clear();
    scene_loaded(w_.scene_name, w_.scene_index);
    if (out_) out_->replace(bank_);
    sent_tune_ = -2;
}

float AudioSystem::gain() const { return muted(w_.world) ? 0.0f : volume(w_.world); }

void AudioSystem::begin_frame(float) {
    if (auto* in = w_.find_system<InputSystem>()) {
        using T = InputEvent::Type;
        // Events are taken in order, so a tap after a focus loss within one frame leaves the sound
        // on.
        for (const InputEvent& e : in->input().frame_events()) {
            const bool was = suspended_;
            if (e.type == T::focus_lost) suspended_ = true;
            else if (e.type == T::pointer_down || e.type == T::key_down) suspended_ = false;
            if (out_ && was != suspended_) out_->suspend(suspended_);
        }
    }
    if (!out_ || suspended_) return;
    const float g = gain();
    // Nothing to hear: a device that is not open yet stays closed.
    if (!out_->running() && (g <= 0 || want_tune_ < 0)) return;
    // False while the device is still opening. Nothing is marked as sent then, so the next frame
    // tries again.
    if (!out_->start(bank_)) return;
    if (g != sent_gain_) out_->set_gain(sent_gain_ = g);
    if (want_tune_ != sent_tune_) out_->music(sent_tune_ = want_tune_);
}

void AudioSystem::play(std::string_view name) {
    const int s = bank_.sound(name);
    if (s >= 0) return play(s);
    // insert() reports true only for a name not seen before, which limits the log to one line per
    // name until the bank is replaced.
    if (reported_.insert(std::string(name)).second)
        w_.log.error("play_sound: no sound '" + std::string(name) + "' in " + w_.data_dir + "/sounds.json" +
                     did_you_mean(name, known_names(w_, NameKind::sound)));
}

void AudioSystem::play(int sound) {
    if (sound < 0 || static_cast<std::size_t>(sound) >= requests_.size()) return;
    // Counted before the output is looked at, so the counts are the same when muted, suspended or
    // without a device.
    ++requests_[static_cast<std::size_t>(sound)];
    w_.reach(ReachKind::sound, bank_.sounds[static_cast<std::size_t>(sound)].name);
    if (!out_ || suspended_) return;
    const float g = gain();
    // An effect asked for while the output is still opening is not kept for later; it is counted
    // and passes unheard.
    if (g <= 0 || !out_->start(bank_)) return;
    if (g != sent_gain_) out_->set_gain(sent_gain_ = g);
    out_->play(sound);
}

int AudioSystem::requests(std::string_view name) const {
    const int s = bank_.sound(name);
    return s < 0 ? 0 : requests_[static_cast<std::size_t>(s)];
}

void AudioSystem::cue(CueEvent e, const std::string& object_name) {
    const auto& table = bank_.cues[static_cast<int>(e)];
    if (auto it = table.find(object_name); it != table.end()) play(it->second);
}

void AudioSystem::instantiated(const Object& root) { cue(CueEvent::instantiate, root.name()); }
void AudioSystem::destroyed(const Object& o) { cue(CueEvent::destroy, o.name()); }
void AudioSystem::activation(const Object& o, bool on) {
    cue(on ? CueEvent::activate : CueEvent::deactivate, o.name());
}
void AudioSystem::scene_loaded(const std::string& name, int) {
    auto it = bank_.music.find(name);
    // A scene without an entry wants -1, which begin_frame sends on to stop the tune of the scene
    // before.
    want_tune_ = it == bank_.music.end() ? -1 : it->second;
}

// --- the game's side ---

namespace {
AudioSystem& audio(World& w) { return impl_of(w).system<AudioSystem>(); }
}  // namespace

void play_sound(World& w, std::string_view name) { audio(w).play(name); }

float volume(World& w) {
    const float v = w.settings().get_float(kVolumeKey, kDefaultVolume);
    // The finite test comes first because clamp lets NaN through: a stored 1.7 reads as 1, a
    // stored NaN as 0.8.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : kDefaultVolume;
}

void set_volume(World& w, float v) {
    if (!std::isfinite(v)) return;
    v = std::clamp(v, 0.0f, 1.0f);
    // Compared after clamping, so asking for 1.5 when the volume is 1 neither writes nor flushes
    // the settings.
    if (v == volume(w)) return;
    w.settings().set_float(kVolumeKey, v);
    w.settings().flush();
}

bool muted(World& w) { return w.settings().get_int(kMutedKey, 0) != 0; }

void set_muted(World& w, bool on) {
    if (on == muted(w)) return;
    w.settings().set_int(kMutedKey, on ? 1 : 0);
    w.settings().flush();
}

}  // namespace ek

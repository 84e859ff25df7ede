#include "engine/audio/audio_output.h"

#include <SDL.h>

#include <cstdio>
#include <system_error>

#include "engine/audio/synth.h"
#include "engine/host/host.h"

namespace ek {

AudioOutput::AudioOutput(Kind kind) : kind_(kind) {}

AudioOutput::~AudioOutput() {
    if (opener_.joinable()) opener_.join();
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    SDL_AudioQuit();
}

void AudioOutput::prepare(const SoundBank& bank) {
    // The device first: without one there is nothing to synthesise for. It stays paused,
    // so the callback does not run before the library is in place.
    open_ok_ = kind_ != Kind::device || open_device();
    if (open_ok_) {
        samples_.reserve(bank.sounds.size() + bank.tunes.size());
        for (const SoundDef& s : bank.sounds) samples_.push_back(synthesise(s, rate_));
        for (const TuneDef& t : bank.tunes) samples_.push_back(synthesise(t, rate_));
    }
    opened_.store(true, std::memory_order_release);
}

bool AudioOutput::start(const SoundBank& bank) {
    if (state_ == State::idle && kind_ == Kind::device && !host::sound_may_start()) return false;
    if (state_ == State::idle) {
        rate_ = bank.rate;
        sound_count_ = bank.sounds.size();
        mixer_ = std::make_unique<Mixer>(rate_);
        state_ = State::opening;
        if (kind_ == Kind::device && host::has_threads()) {
            // A copy: the world (and its bank) may be gone before the opener is done.
            try {
                opener_ = std::thread([this, copy = bank] { prepare(copy); });
                return false;
            } catch (const std::system_error&) {
                // No thread to be had: the device opens here, as where there are none.
            }
        }
        prepare(bank);
    }
    if (state_ == State::opening) return finish_start();
    return running();
}

// On the frame's thread, once the opener is done: the library goes to the mixer.
bool AudioOutput::finish_start() {
    if (!opened_.load(std::memory_order_acquire)) return false;
    if (opener_.joinable()) opener_.join();
    if (!open_ok_) {
        state_ = State::failed;
        mixer_.reset();
        return false;
    }
    std::vector<Mixer::Clip> effects, tunes;
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        const Mixer::Clip c{samples_[i].data(), static_cast<std::uint32_t>(samples_[i].size())};
        (i < sound_count_ ? effects : tunes).push_back(c);
    }
    mixer_->set_library(std::move(effects), std::move(tunes));
    state_ = State::running;
    return true;
}

void AudioOutput::replace(const SoundBank& bank) {
    if (state_ == State::opening) {
        // The opener is making the old bank's sounds: let it finish, then replace them.
        if (opener_.joinable()) opener_.join();
        finish_start();
    }
    if (!running()) return;
    std::vector<std::vector<float>> made;
    made.reserve(bank.sounds.size() + bank.tunes.size());
    for (const SoundDef& s : bank.sounds) made.push_back(synthesise(s, rate_));
    for (const TuneDef& t : bank.tunes) made.push_back(synthesise(t, rate_));
    std::vector<Mixer::Clip> effects, tunes;
    for (std::size_t i = 0; i < made.size(); ++i)
        (i < bank.sounds.size() ? effects : tunes).push_back({made[i].data(), static_cast<std::uint32_t>(made[i].size())});
    if (device_ != 0) SDL_LockAudioDevice(device_);
    mixer_->replace_library(std::move(effects), std::move(tunes));
    samples_.swap(made);  // the old samples go once the device no longer plays them
    sound_count_ = bank.sounds.size();
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

bool AudioOutput::open_device() {
    // The audio driver alone, on the opener's thread: SDL_InitSubSystem would start SDL's
    // event queue, its signal handlers and its D-Bus connection there too, beside a frame
    // thread that may be using them.
    if (SDL_AudioInit(nullptr) != 0) {
        std::fprintf(stderr, "emberkeep: no sound: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;  // about 23 ms at 22050 Hz
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::fprintf(stderr, "emberkeep: no sound: %s\n", SDL_GetError());
        SDL_AudioQuit();
        return false;
    }
    return true;
}

void AudioOutput::callback(void* self, std::uint8_t* stream, int len) {
    auto* out = static_cast<AudioOutput*>(self);
    out->mixer_->mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float));
}

void AudioOutput::unpause() {
    if (!paused_) return;
    paused_ = false;
    if (device_ != 0 && !suspended_) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::suspend(bool on) {
    if (on == suspended_) return;
    suspended_ = on;
    if (device_ != 0 && !paused_) SDL_PauseAudioDevice(device_, on ? 1 : 0);
    host::suspend_sound(on);
}

void AudioOutput::play(int sound) {
    if (!running()) return;
    mixer_->play(sound);
    unpause();
}

void AudioOutput::music(int tune) {
    if (!running()) return;
    mixer_->music(tune);
    unpause();
}

void AudioOutput::set_gain(float gain) {
    if (running()) mixer_->set_gain(gain);
}

void AudioOutput::pull(float* out, std::size_t frames) {
    if (kind_ == Kind::pulled && running() && !suspended_) mixer_->mix(out, frames);
    else std::fill(out, out + frames, 0.0f);
}

}  // namespace ek

#pragma once
// Where the sound goes: SDL's audio device, opened on the first sound and kept for the
// life of the program, or (tests, tools) a mix that the caller pulls itself. Without a
// device every call is a no-op after a single line on stderr.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/sound_bank.h"

namespace ek {

class AudioOutput {
public:
    enum class Kind { device, pulled };
    explicit AudioOutput(Kind kind);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The first call opens the device and synthesises the bank's sounds, aside on a
    // thread where the host has them, so that no frame waits for it (on a machine without
    // a sound card the failed open alone takes a tenth of a second); later calls answer
    // whether it is running, which it is from the first call after that work is done (a
    // bank given then is not looked at). A pulled output starts at once; a device waits
    // until the host lets sound start (a page, until the player's first tap or key).
    bool start(const SoundBank& bank);
    bool running() const { return state_ == State::running; }
    // The device could not be opened: this output stays silent.
    bool failed() const { return state_ == State::failed; }

    // The sounds of another bank from now on (sounds.json saved while the game runs),
    // made here on the caller's thread; an output not started yet starts with it later.
    void replace(const SoundBank& bank);

    void play(int sound);
    void music(int tune);  // -1: none
    void set_gain(float gain);
    // Silent while suspended (the player looked away); what was playing goes on after.
    void suspend(bool on);

    // Kind::pulled: the next `frames` samples, as the device would get them.
    void pull(float* out, std::size_t frames);
    int rate() const { return rate_; }

private:
    static void callback(void* self, std::uint8_t* stream, int len);
    bool open_device();
    void unpause();

    // Opens the device (paused) and fills samples_: the part that may run aside.
    void prepare(const SoundBank& bank);
    bool finish_start();

    enum class State { idle, opening, running, failed };
    Kind kind_;
    State state_ = State::idle;
    std::thread opener_;
    std::atomic<bool> opened_{false};  // the opener is done (device_ and samples_ are its until then)
    bool open_ok_ = false;
    std::size_t sound_count_ = 0;  // samples_ holds the effects, then the tunes
    int rate_ = 0;
    std::vector<std::vector<float>> samples_;  // effects then tunes, kept while the device plays
    std::unique_ptr<Mixer> mixer_;
    std::uint32_t device_ = 0;
    bool paused_ = true;  // the device starts once it has something to play
    bool suspended_ = false;
};

}  // namespace ek

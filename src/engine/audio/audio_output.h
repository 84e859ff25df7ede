#pragma once
// Where the sound goes: SDL's audio device, opened on the first sound and kept for the
// life of the program, or (tests, tools) a mix that the caller pulls itself. Without a
// device every call is a no-op after a single line on stderr.
#include <cstddef>
#include <cstdint>
#include <memory>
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

    // The first call synthesises the bank's sounds and opens the device; later calls
    // answer whether it is running (a bank given then is not looked at).
    bool start(const SoundBank& bank);
    bool running() const { return state_ == State::running; }

    void play(int sound);
    void music(int tune);  // -1: none
    void set_gain(float gain);

    // Kind::pulled: the next `frames` samples, as the device would get them.
    void pull(float* out, std::size_t frames);
    int rate() const { return rate_; }

private:
    static void callback(void* self, std::uint8_t* stream, int len);
    bool open_device();
    void unpause();

    enum class State { idle, running, failed };
    Kind kind_;
    State state_ = State::idle;
    int rate_ = 0;
    std::vector<std::vector<float>> samples_;  // effects then tunes, kept while the device plays
    std::unique_ptr<Mixer> mixer_;
    std::uint32_t device_ = 0;
    bool paused_ = true;  // the device starts once it has something to play
};

}  // namespace ek

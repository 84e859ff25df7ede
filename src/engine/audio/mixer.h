#pragma once
// Plays clips from a fixed library on a fixed table of voices, and one tune in a loop.
// The game sends commands, the audio device pulls samples: one producer and one consumer,
// with a lock-free queue between them, and nothing is allocated while mixing. Works the
// same whether the device pulls from a thread of its own (SDL on a desktop) or from the
// main loop (a browser).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ek {

class Mixer {
public:
    struct Clip {
        const float* data = nullptr;
        std::uint32_t size = 0;
    };
    static constexpr int kVoices = 12;
    static constexpr int kPerEffect = 3;  // a fourth start of one effect restarts its oldest voice

    explicit Mixer(int rate);

    // Before the first mix: the effects and tunes, by index. The samples must outlive the mixer.
    void set_library(std::vector<Clip> effects, std::vector<Clip> tunes);
    // Another library while playing (the device locked): what played stops, and the tune
    // asked for starts again from its beginning.
    void replace_library(std::vector<Clip> effects, std::vector<Clip> tunes);

    // Game side. Each is false when the queue is full, and the command is dropped.
    bool play(int effect);
    // The tune to loop (-1: none). A tune that is already playing goes on where it is; a
    // change fades the old one out first.
    bool music(int tune);
    // The master level, 0..1, reached over a few milliseconds so that a change never clicks.
    bool set_gain(float gain);

    // Device side: the next `frames` samples of the mix, in [-1, 1].
    void mix(float* out, std::size_t frames);

    // Device side too (tests): what is playing.
    int voices_playing() const;
    int tune_playing() const { return tune_; }

private:
    enum class Op : std::uint8_t { play, music, gain };
    struct Command {
        Op op;
        int id;
        float value;
    };
    struct Voice {
        int clip = -1;
        std::uint32_t pos = 0;
    };
    bool push(Command c);
    void apply(const Command& c);
    void start(int effect);

    int rate_;
    std::vector<Clip> effects_, tunes_;
    // The queue: written by the game at head_, read by the device at tail_.
    static constexpr std::uint32_t kQueue = 64;
    std::array<Command, kQueue> queue_{};
    std::atomic<std::uint32_t> head_{0}, tail_{0};
    // Device-side state.
    std::array<Voice, kVoices> voices_{};
    float gain_ = -1, target_gain_ = 1;  // the first level given is taken at once
    int tune_ = -1, want_tune_ = -1;
    std::uint32_t tune_pos_ = 0;
    float tune_level_ = 1;  // fades to 0 before the tune changes
};

}  // namespace ek

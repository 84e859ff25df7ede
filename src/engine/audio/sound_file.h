#pragma once
// What a run sounds like, written to a 16-bit mono WAV file as the frames go by: every
// frame pulls its own length of the mix from a pulled output, so the file holds exactly
// the run's length of sound whatever the machine's speed (a device thread writes what it
// managed to play before the program ended). Also the sound preview's recorder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ek {

class AudioOutput;

class SoundFile {
public:
    SoundFile() = default;
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Starts the file at `rate` samples a second; false with the reason in `err`.
    bool open(const std::string& path, int rate, std::string& err);
    // Appends `seconds` of the output's mix (the fraction of a sample left over is kept
    // for the next frame).
    void add(AudioOutput& out, double seconds);
    // Appends samples in [-1, 1] as they are.
    void add(const float* samples, std::size_t n);
    // Writes the lengths into the header and closes the file; false if anything was lost.
    bool close();
    std::uint64_t samples() const { return samples_; }
    // The loudest sample so far, 0..1.
    float peak() const { return peak_; }

private:
    std::FILE* f_ = nullptr;
    int rate_ = 0;
    double owed_ = 0;  // samples due but not yet pulled, below one
    std::uint64_t samples_ = 0;
    float peak_ = 0;
    bool failed_ = false;
    std::vector<float> frame_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace ek

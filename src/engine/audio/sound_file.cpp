/*
 * Writes float samples to disk as 16-bit mono PCM in a WAV file. open puts down a header for zero
 * samples, both forms of add append data and count it, and close goes back to write the real
 * lengths, so the file is complete only after close. A failed write is remembered in failed_ and
 * shows in close's result.
 */
#include "engine/audio/sound_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/audio/audio_output.h"

namespace ek {

namespace {
// Low byte first, as WAV wants: 0x1234 in two bytes becomes 34 12.
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The 44-byte header of a 16-bit mono PCM file holding `samples` samples.
std::vector<std::uint8_t> header(int rate, std::uint64_t samples) {
    // Capped so that 36 + data still fits the header's 32-bit size field.
    const auto data = static_cast<std::uint32_t>(std::min<std::uint64_t>(samples * 2, std::numeric_limits<std::uint32_t>::max() - 36));
    std::vector<std::uint8_t> h;
    auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
    tag("RIFF");
    put(h, 36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(h, 16, 4);
    put(h, 1, 2);  // PCM
    put(h, 1, 2);  // mono
    put(h, static_cast<std::uint32_t>(rate), 4);
    put(h, static_cast<std::uint32_t>(rate) * 2, 4);
    put(h, 2, 2);
    put(h, 16, 2);
    tag("data");
    put(h, data, 4);
    return h;
}
}  // namespace

SoundFile::~SoundFile() {
    if (f_) std::fclose(f_);
}

bool SoundFile::open(const std::string& path, int rate, std::string& err) {
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) {
        err = std::strerror(errno);
        return false;
    }
    rate_ = rate;
    const auto h = header(rate_, 0);
    failed_ = std::fwrite(h.data(), 1, h.size(), f_) != h.size();
    return true;
}

void SoundFile::add(AudioOutput& out, double seconds) {
    // At 22050 Hz a frame of 1/60 s is 367.5 samples: 367 are pulled now, the half is carried, and
    // the next frame pulls 368.
    owed_ += seconds * rate_;
    const auto n = static_cast<std::size_t>(owed_);
    owed_ -= static_cast<double>(n);
    frame_.resize(n);
    out.pull(frame_.data(), n);
    add(frame_.data(), n);
}

void SoundFile::add(const float* samples, std::size_t n) {
    if (!f_ || n == 0) return;
    bytes_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const float v = std::clamp(samples[i], -1.0f, 1.0f);
        peak_ = std::max(peak_, std::abs(v));
        put(bytes_, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0f))), 2);
    }
    // The write stands before || failed_, so it is still tried after an earlier failure, and that
    // failure sticks.
    failed_ = std::fwrite(bytes_.data(), 1, bytes_.size(), f_) != bytes_.size() || failed_;
    samples_ += n;
}

bool SoundFile::close() {
    if (!f_) return !failed_;
    const auto h = header(rate_, samples_);
    failed_ = std::fseek(f_, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), f_) != h.size() || failed_;
    failed_ = std::fclose(f_) != 0 || failed_;
    f_ = nullptr;
    return !failed_;
}

}  // namespace ek

#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ek {

namespace {

constexpr double kTau = 6.283185307179586;

// Smooths a jump of the square wave over one sample on each side, so that high notes do
// not fold back as hiss (the square's edges are where aliasing comes from).
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

class Oscillator {
public:
    Oscillator(Wave wave, float duty, std::uint32_t seed) : wave_(wave), duty_(duty), noise_(seed | 1u) {
        if (wave_ == Wave::noise) held_ = draw();
    }

    // The next sample at `hz`, for a rate of samples a second.
    double next(double hz, double rate) {
        const double dt = std::min(hz / rate, 1.0);
        double v = 0;
        switch (wave_) {
        case Wave::square: {
            // Centred on zero (a narrow pulse is mostly low), and scaled back into [-1, 1].
            const double d = static_cast<double>(duty_);
            const bool high = phase_ < d;
            v = high ? 1 : -1;
            v += blep(phase_, dt);
            // The falling edge's phase, taken on the side `high` says: rounded, it may be
            // exactly 1, never 0, while the wave is still high.
            v -= blep(high ? phase_ - d + 1 : phase_ - d, dt);
            v = (v - (2 * d - 1)) / (1 + std::abs(2 * d - 1));
            break;
        }
        case Wave::triangle: v = phase_ < 0.5 ? 4 * phase_ - 1 : 3 - 4 * phase_; break;
        case Wave::sine: v = std::sin(kTau * phase_); break;
        case Wave::noise: v = held_; break;
        }
        phase_ += dt;
        if (phase_ >= 1) {
            phase_ -= std::floor(phase_);
            if (wave_ == Wave::noise) held_ = draw();
        }
        return v;
    }

private:
    double draw() {  // xorshift32: the noise of a layer is the same every time
        noise_ ^= noise_ << 13;
        noise_ ^= noise_ >> 17;
        noise_ ^= noise_ << 5;
        return static_cast<double>(noise_) / 2147483647.5 - 1.0;
    }
    Wave wave_;
    float duty_;
    std::uint32_t noise_;
    double phase_ = 0;
    double held_ = 0;
};

// Rises linearly over `attack`, fades over the last `release` (quadratically, which the ear
// takes for an even fade-out); 0 outside [0, length]. Edges longer than the note share it.
double envelope(double t, double length, double attack, double release) {
    if (t < 0 || t >= length) return 0;
    if (attack + release > length) {
        const double k = length / (attack + release);
        attack *= k;
        release *= k;
    }
    if (t < attack) return t / attack;
    const double left = length - t;
    if (left < release) return (left / release) * (left / release);
    return 1;
}

// Adds one tone into `out` from sample `start`, for `count` samples.
void add_tone(std::vector<float>& out, std::size_t start, std::size_t count, Oscillator& osc, double from, double to,
              double attack, double release, double volume, double rate) {
    const double length = static_cast<double>(count) / rate;
    const double ratio = to / from;
    for (std::size_t i = 0; i < count && start + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double hz = from * std::pow(ratio, t / length);  // an even glide to the ear
        out[start + i] += static_cast<float>(osc.next(hz, rate) * envelope(t, length, attack, release) * volume);
    }
}

void clamp_all(std::vector<float>& v) {
    for (float& s : v) s = std::clamp(s, -1.0f, 1.0f);
}

}  // namespace

std::vector<float> synthesise(const SoundDef& sound, int rate) {
    const double r = rate;
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(sound.seconds()) * r)), 0.0f);
    std::uint32_t seed = 0x9e3779b9u;
    for (const SynthLayer& l : sound.layers) {
        Oscillator osc(l.wave, l.duty, seed += 0x6d2b79f5u);
        const auto start = static_cast<std::size_t>(std::lround(static_cast<double>(l.delay) * r));
        const auto count = static_cast<std::size_t>(std::lround(static_cast<double>(l.seconds) * r));
        add_tone(out, start, count, osc, l.from, l.to, l.attack, l.release, l.volume, r);
    }
    clamp_all(out);
    return out;
}

std::vector<float> synthesise(const TuneDef& tune, int rate) {
    const double r = rate;
    const double per_beat = 60.0 / static_cast<double>(tune.tempo) * r;  // samples
    auto at = [&](double beat) { return static_cast<std::size_t>(std::llround(beat * per_beat)); };
    std::vector<float> out(at(tune.beats), 0.0f);
    if (out.empty()) return out;
    std::uint32_t seed = 0x2545f491u;
    for (const TuneVoice& v : tune.voices) {
        for (const NoteDef& n : v.notes) {
            // A note holds for its length, then fades over `release` into whatever follows;
            // a tail past the end of the loop goes round to its start, so the loop has no seam.
            Oscillator osc(v.wave, v.duty, seed += 0x6d2b79f5u);
            const std::size_t start = at(n.start);
            const double held = static_cast<double>(at(n.start + n.length) - start) / r;
            const double attack = std::min(static_cast<double>(v.attack), held);
            const double release = static_cast<double>(v.release);
            const auto count = static_cast<std::size_t>(std::ceil((held + release) * r));
            for (std::size_t i = 0; i < count; ++i) {
                const double t = static_cast<double>(i) / r;
                double env = t < attack ? t / attack : 1;
                if (t >= held) {
                    const double left = 1 - (t - held) / release;
                    env *= left * left;
                }
                out[(start + i) % out.size()] += static_cast<float>(osc.next(n.frequency, r) * env * static_cast<double>(v.volume));
            }
        }
    }
    clamp_all(out);
    return out;
}

}  // namespace ek

/*
 * Sums up to twelve effect voices and one looping tune into float samples. play, music and
 * set_gain only queue commands on the game's side; mix, on the device's side, drains that queue
 * first, so voices, tune and gain change there. It then adds the voices and the tune, and applies
 * gain and soft clipping last. set_library and replace_library touch the device's state directly,
 * so they must not run alongside mix.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace ek {

namespace {
// Above this the sum is bent softly toward full scale instead of being cut off.
constexpr float kKnee = 0.8f;
// Continuous at the knee and at most 1 beyond it: an input of 1.0 gives 0.8 + 0.2 * tanh(1), about
// 0.952.
float soft_clip(float x) {
    const float a = std::abs(x);
    if (a <= kKnee) return x;
    const float bent = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
    return x < 0 ? -bent : bent;
}
}  // namespace

Mixer::Mixer(int rate) : rate_(rate) {}

void Mixer::set_library(std::vector<Clip> effects, std::vector<Clip> tunes) {
    effects_ = std::move(effects);
    tunes_ = std::move(tunes);
}

void Mixer::replace_library(std::vector<Clip> effects, std::vector<Clip> tunes) {
    set_library(std::move(effects), std::move(tunes));
    for (Voice& v : voices_) v.clip = -1;
    if (want_tune_ >= static_cast<int>(tunes_.size())) want_tune_ = -1;
    // With tune_ at -1 the next mix takes want_tune_ at once, without trying to fade out a clip
    // that is gone.
    tune_ = -1;
    tune_pos_ = 0;
    tune_level_ = 1;
}

bool Mixer::push(Command c) {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    // The counters are not wrapped to the queue's size; their unsigned difference is the fill, so
    // head 70 and tail 6 mean full.
    if (head - tail_.load(std::memory_order_acquire) >= kQueue) return false;
    queue_[head % kQueue] = c;
    // Release publishes the slot just written to mix's acquire load of head_.
    head_.store(head + 1, std::memory_order_release);
    return true;
}

bool Mixer::play(int effect) { return push({Op::play, effect, 0}); }
bool Mixer::music(int tune) { return push({Op::music, tune, 0}); }
bool Mixer::set_gain(float gain) { return push({Op::gain, 0, std::clamp(gain, 0.0f, 1.0f)}); }

void Mixer::apply(const Command& c) {
    switch (c.op) {
    case Op::play: start(c.id); break;
    case Op::music: want_tune_ = c.id >= 0 && static_cast<std::size_t>(c.id) < tunes_.size() ? c.id : -1; break;
    case Op::gain:
        target_gain_ = c.value;
        if (gain_ < 0) gain_ = c.value;
        break;
    }
}

void Mixer::start(int effect) {
    if (effect < 0 || static_cast<std::size_t>(effect) >= effects_.size() || effects_[static_cast<std::size_t>(effect)].size == 0)
        return;
    // A start within a few milliseconds of the last one (five arrows landing in one frame)
    // would only make that one sound louder.
    const auto fresh = static_cast<std::uint32_t>(rate_ / 30);
    Voice* oldest_same = nullptr;
    Voice* free = nullptr;
    Voice* nearest_end = nullptr;
    int same = 0;
    for (Voice& v : voices_) {
        if (v.clip < 0) {
            if (!free) free = &v;
            continue;
        }
        if (v.clip == effect) {
            if (v.pos < fresh) return;
            ++same;
            if (!oldest_same || v.pos > oldest_same->pos) oldest_same = &v;
        }
        const std::uint32_t left = effects_[static_cast<std::size_t>(v.clip)].size - v.pos;
        if (!nearest_end || left < effects_[static_cast<std::size_t>(nearest_end->clip)].size - nearest_end->pos)
            nearest_end = &v;
    }
    // With three voices on this effect its oldest restarts even if others are free. Otherwise a
    // free voice is used, and with none free the one with the least left to play is cut.
    Voice* v = same >= kPerEffect ? oldest_same : (free ? free : nearest_end);
    v->clip = effect;
    v->pos = 0;
}

int Mixer::voices_playing() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip >= 0; }));
}

void Mixer::mix(float* out, std::size_t frames) {
    for (std::uint32_t tail = tail_.load(std::memory_order_relaxed); tail != head_.load(std::memory_order_acquire);) {
        apply(queue_[tail % kQueue]);
        // Moved on only after apply has read the slot, since push may overwrite it from then on.
        tail_.store(++tail, std::memory_order_release);
    }
    std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices_) {
        if (v.clip < 0) continue;
        const Clip& c = effects_[static_cast<std::size_t>(v.clip)];
        const std::size_t n = std::min<std::size_t>(frames, c.size - v.pos);
        for (std::size_t i = 0; i < n; ++i) out[i] += c.data[v.pos + i];
        v.pos += static_cast<std::uint32_t>(n);
        if (v.pos >= c.size) v.clip = -1;
    }
    const float fade_step = 1.0f / (0.25f * static_cast<float>(rate_));  // a quarter second
    for (std::size_t i = 0; i < frames; ++i) {
        // Asking for the old tune again in mid-fade lets its level climb back from where it is,
        // with no restart.
        if (tune_ != want_tune_) {
            tune_level_ -= fade_step;
            if (tune_ < 0 || tune_level_ <= 0) {
                // A tune starts from silence: no fade-in needed.
                tune_ = want_tune_;
                tune_pos_ = 0;
                tune_level_ = 1;
            }
        } else if (tune_level_ < 1) {
            tune_level_ = std::min(1.0f, tune_level_ + fade_step);
        }
        if (tune_ < 0) break;
        const Clip& c = tunes_[static_cast<std::size_t>(tune_)];
        if (c.size == 0) break;
        out[i] += c.data[tune_pos_] * tune_level_;
        if (++tune_pos_ >= c.size) tune_pos_ = 0;
    }
    if (gain_ < 0) gain_ = target_gain_;
    // Zero to full takes 20 ms, 441 samples at 22050 Hz; min and max land exactly on the target,
    // which ends the ramp.
    const float gain_step = 1.0f / (0.02f * static_cast<float>(rate_));
    for (std::size_t i = 0; i < frames; ++i) {
        if (gain_ != target_gain_)
            gain_ = gain_ < target_gain_ ? std::min(target_gain_, gain_ + gain_step) : std::max(target_gain_, gain_ - gain_step);
        out[i] = soft_clip(out[i] * gain_);
    }
}

}  // namespace ek

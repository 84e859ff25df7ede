/*
 * Runs writes on one background thread, with a single waiting slot between it and the caller.
 * Handing over fills the slot or merges into it; the thread empties it, writes with the mutex
 * released and queues the result for the caller to collect.
 */
#include "engine/store/settings_writer.h"

#include <utility>

namespace ek {

void Handover::join(Handover&& newer) {
    for (auto& [key, value] : newer.changes) changes[key] = std::move(value);
}

SettingsWriter::SettingsWriter(Write write, std::function<void()> hold)
    : write_(std::move(write)), hold_(std::move(hold)), thread_([this] { run(); }) {}

SettingsWriter::~SettingsWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SettingsWriter::hand_over(Handover h, std::uint64_t ticket) {
    {
        std::lock_guard lock(mutex_);
        if (next_) next_->join(std::move(h));
        else next_ = std::move(h);
        // Joined handovers finish under the newest ticket: 3 and 4 merged report just 4, which
        // therefore covers both.
        next_ticket_ = ticket;
    }
    wake_.notify_one();
}

void SettingsWriter::wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !next_ && !busy_; });
}

std::vector<SettingsWriter::Finished> SettingsWriter::take_finished() {
    if (!any_finished_.load(std::memory_order_acquire)) return {};
    std::lock_guard lock(mutex_);
    any_finished_.store(false, std::memory_order_relaxed);
    return std::exchange(finished_, {});
}

void SettingsWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return next_ || stop_; });
        if (!next_) return;  // asked to stop, and what was handed over is written
        const Handover changes = std::move(*next_);
        const std::uint64_t ticket = next_ticket_;
        next_.reset();
        // The slot is empty while the write runs, so busy_ is what keeps wait() from returning
        // early.
        busy_ = true;
        lock.unlock();
        if (hold_) hold_();
        WriteResult result = write_(changes);
        lock.lock();
        finished_.push_back({ticket, std::move(result)});
        any_finished_.store(true, std::memory_order_release);
        busy_ = false;
        if (!next_) idle_.notify_all();
    }
}

}  // namespace ek

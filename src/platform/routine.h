#pragma once
// Timed routines: coroutines owned by a behaviour. Starting one runs its first step at
// once; between steps it waits one frame or some seconds of game time.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/coro.h"

namespace ek {

namespace detail {
// Routines' frames come from lists kept by size: a routine started again and again (a
// soldier's death, a rain past its cap) takes nothing new from the heap once a frame of
// its size has been given back.
void* routine_frame(std::size_t size);
void free_routine_frame(void* frame, std::size_t size) noexcept;
}  // namespace detail

// What a suspended routine waits for: both must hold before it runs again.
struct RoutineClock {
    double time = 0;          // game clock, seconds
    std::uint64_t frame = 0;  // frames run so far
};

class Routine {
public:
    struct promise_type {
        const RoutineClock* clock = nullptr;
        double wake_time = 0;
        std::uint64_t wake_frame = 0;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        static void* operator new(std::size_t size) { return detail::routine_frame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { detail::free_routine_frame(frame, size); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // The scheduler takes the frame over.
    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// co_await next_frame(): run again in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.wake_frame = p.clock->frame + 1;
        p.wake_time = p.clock->time;
    }
    void await_resume() const noexcept {}
};

// co_await wait_seconds(s): run again once s seconds of game time have passed (and at
// least one frame). Game time stands still while the time scale is 0.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.wake_frame = p.clock->frame + 1;
        p.wake_time = p.clock->time + static_cast<double>(seconds);
    }
    void await_resume() const noexcept {}
};

inline NextFrame next_frame() { return {}; }
inline WaitSeconds wait_seconds(float s) { return {s}; }

// Names a started routine so that its owner can stop it.
struct RoutineId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace ek

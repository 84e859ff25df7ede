// The routines' frames: a free list for each size in steps of 64 bytes up to 1 KiB, filled
// a block of frames at a time. Blocks are never given back; a larger frame is the heap's.
// A sanitizer's build leaves every frame to the heap, so that it still sees each one.
#include <mutex>
#include <new>

#include "platform/routine.h"

#if defined(__SANITIZE_ADDRESS__)
#define EK_POOL_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EK_POOL_FRAMES 1
#endif
#endif
#ifndef EK_POOL_FRAMES
#define EK_POOL_FRAMES 1
#endif

namespace ek::detail {
namespace {
constexpr std::size_t kStep = 64, kSizes = 16, kPerBlock = 32;

struct Free {
    Free* next;
};

struct Lists {
    std::mutex lock;  // worlds may run on any thread
    Free* head[kSizes] = {};
};

Lists& lists() {
    static Lists l;
    return l;
}

std::size_t size_class(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }
}  // namespace

void* routine_frame(std::size_t size) {
    const std::size_t c = size_class(size);
    if (!EK_POOL_FRAMES || c >= kSizes) return ::operator new(size);
    Lists& l = lists();
    std::lock_guard<std::mutex> hold(l.lock);
    if (!l.head[c]) {
        const std::size_t each = (c + 1) * kStep;
        auto* block = static_cast<unsigned char*>(::operator new(each * kPerBlock));
        for (std::size_t i = kPerBlock; i-- > 0;) {
            auto* f = reinterpret_cast<Free*>(block + i * each);
            f->next = l.head[c];
            l.head[c] = f;
        }
    }
    Free* f = l.head[c];
    l.head[c] = f->next;
    return f;
}

void free_routine_frame(void* frame, std::size_t size) noexcept {
    const std::size_t c = size_class(size);
    if (!EK_POOL_FRAMES || c >= kSizes) {
        ::operator delete(frame);
        return;
    }
    Lists& l = lists();
    std::lock_guard<std::mutex> hold(l.lock);
    auto* f = static_cast<Free*>(frame);
    f->next = l.head[c];
    l.head[c] = f;
}

}  // namespace ek::detail

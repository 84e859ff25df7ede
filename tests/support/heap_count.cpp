// The counting operator new and delete of tests/support/heap_count.h: malloc and free, one
// count each time something is taken.
#include "support/heap_count.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces its address sanitizer by a macro, Clang through __has_feature, so both are asked.
// With 0 here the replaced operators below are left out as a whole, new and delete together.
#define EK_COUNT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EK_COUNT_HEAP 0
#endif
#endif
#ifndef EK_COUNT_HEAP
#define EK_COUNT_HEAP 1
#endif

namespace ek::test::heap {
namespace {
// Plain integers with constant starting values: touching them takes nothing from the heap, which
// matters because count() runs inside operator new itself.
thread_local std::uint64_t taken = 0, taken_apart = 0;
// The address is kept and not the number, so count() sees the depth as it is at each allocation.
// What it points to must stay alive until null or another address is set on this thread.
thread_local const std::uint32_t* apart_while = nullptr;
}  // namespace

bool counting() { return EK_COUNT_HEAP != 0; }
std::uint64_t allocations() { return taken; }
void set_apart_while(const std::uint32_t* making) { apart_while = making; }
std::uint64_t set_apart() { return taken_apart; }

#if EK_COUNT_HEAP
namespace {
// An allocation goes into one total only: with the depth at 2 it adds to taken_apart, with the
// depth at 0 or no pointer set it adds to taken.
void count() {
    if (apart_while && *apart_while) ++taken_apart;
    else ++taken;
}

// malloc(0) may return null, which take_or_throw would read as a failure, so a size of 0 asks for
// 1 byte.
void* take(std::size_t n) noexcept {
    count();
    return std::malloc(n ? n : 1);
}

void* take(std::size_t n, std::align_val_t a) noexcept {
    count();
    void* p = nullptr;
    // posix_memalign refuses an alignment below the size of a pointer: with 8-byte pointers, 4 is
    // raised to 8 and 32 stays 32.
    const std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
    return posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr;
}

// Serves the plain and the aligned forms: with no further argument it calls the first take, with
// an align_val_t the second.
template <class... A>
void* take_or_throw(std::size_t n, A... a) {
    if (void* p = take(n, a...)) return p;
    throw std::bad_alloc();
}
}  // namespace
#endif

}  // namespace ek::test::heap

#if EK_COUNT_HEAP
using ek::test::heap::take;
using ek::test::heap::take_or_throw;

void* operator new(std::size_t n) { return take_or_throw(n); }
void* operator new[](std::size_t n) { return take_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new(std::size_t n, std::align_val_t a) { return take_or_throw(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return take_or_throw(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return take(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return take(n, a); }

// Blocks from posix_memalign go back through free just as those from malloc do, so the deletes
// need neither size nor alignment. Each form has to be replaced along with the news, or a block
// could be given back to another allocator.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#endif

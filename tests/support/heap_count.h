#pragma once
// Counts what this thread takes from the heap through operator new: the program's
// operator new is replaced by one that counts (heap_count.cpp, in the tests and in the
// benchmarks that count). A sanitizer's build keeps the sanitizer's own operator new:
// there nothing is counted and counting() is false.
#include <cstdint>

namespace ek::test::heap {

bool counting();
// Allocations by this thread so far, outside what a world is making.
std::uint64_t allocations();
// While *making is not 0 (a world's Making depth: a load, a copy), this thread's
// allocations are counted here instead of in allocations(). Null: none set apart.
void set_apart_while(const std::uint32_t* making);
std::uint64_t set_apart();

}  // namespace ek::test::heap

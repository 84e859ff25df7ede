#pragma once
// The one place that picks the coroutine header: the browser's standard library still
// has only the experimental one.
#if __has_include(<coroutine>)
#include <coroutine>
namespace ek::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace ek::coro
#else
#include <experimental/coroutine>
namespace ek::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace ek::coro
#endif

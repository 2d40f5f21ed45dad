// The coroutine library types in one place. The web build's C++ library has the C++20
// coroutine support only as <experimental/coroutine> (namespace std::experimental); the
// compiler accepts either. Code names them through dg::coro.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace dg::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace dg::coro
#else
#include <experimental/coroutine>
namespace dg::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace dg::coro
#endif

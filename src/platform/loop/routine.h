// Resumable routines as C++20 coroutines.
//
//   Routine typeText() {
//       for (char c : CharText) {
//           Complete_Text += c;
//           co_await wait_seconds(TimePause);
//       }
//   }
//   start_routine(typeText());
//
// A routine runs at once up to its first wait when started; the World resumes it in the
// routine phase of a later frame. Waits count scaled time (they stand still while the time
// scale is 0) and never end in the frame in which they began, so wait_seconds(0) ends in
// the next frame. A routine belongs to the behaviour that started it and is destroyed with
// it (or with stop_routines()).
#pragma once

#include "platform/loop/coroutine_std.h"
#include <cstdint>
#include <utility>

namespace dg {

class World;

class Routine {
public:
    struct promise_type {
        World* world = nullptr;
        double resume_at = 0;     ///< game clock at or after which the wait ends
        uint64_t min_frame = 0;   ///< first frame counter value in which it may resume
        bool done = false;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept {
            done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { done = true; }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    /// Hands the coroutine over (to the World); this object becomes empty.
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

namespace detail {
double routine_clock(World* w);
uint64_t routine_frame(World* w);
}  // namespace detail

/// Waits `seconds` of scaled game time (at least until the next frame).
struct wait_seconds {
    float seconds;
    explicit wait_seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.resume_at = detail::routine_clock(p.world) + double(seconds);
        p.min_frame = detail::routine_frame(p.world) + 1;
    }
    void await_resume() const noexcept {}
};

/// Waits until the next frame.
struct next_frame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.resume_at = 0;
        p.min_frame = detail::routine_frame(p.world) + 1;
    }
    void await_resume() const noexcept {}
};

}  // namespace dg

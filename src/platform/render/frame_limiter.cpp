#include <thread>

#include "platform/render/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The browser runs the page's events and paints only when the game hands control back, so
// in the browser every wait is one animation frame: the game loop suspends (asyncify) until
// the page's next requestAnimationFrame, which follows the display.
EM_ASYNC_JS(void, dg_wait_animation_frame, (), {
    const end = performance.now();
    await new Promise((resolve) => requestAnimationFrame(resolve));
    if (Module.dgOnFrame) Module.dgOnFrame(end);
});
#endif

namespace dg {

void FrameLimiter::set_fps(double fps) {
    fps_ = fps;
    period_ = fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
                      : Clock::duration::zero();
    next_ = {};
}

FrameLimiter::Clock::time_point FrameLimiter::next_wake(Clock::time_point now) {
    if (next_ == Clock::time_point{} || now > next_ + period_ * kCatchUpFrames) {
        next_ = now + period_;  // first frame, or too late to make up: a fresh cadence
        return now;
    }
    const Clock::time_point wake = next_;
    next_ += period_;
    return wake;
}

void FrameLimiter::wait() {
#ifdef __EMSCRIPTEN__
    dg_wait_animation_frame();
#else
    if (fps_ <= 0) return;
    const auto now = Clock::now();
    const auto wake = next_wake(now);
    // sleep most of the way, then spin the last half millisecond for accuracy
    const auto spin = std::chrono::microseconds(500);
    if (wake - now > spin) std::this_thread::sleep_for(wake - now - spin);
    while (Clock::now() < wake) std::this_thread::yield();
#endif
}

}  // namespace dg

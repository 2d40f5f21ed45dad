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

void FrameLimiter::wait() {
#ifdef __EMSCRIPTEN__
    dg_wait_animation_frame();
#else
    if (fps_ <= 0) return;
    auto now = Clock::now();
    if (next_ == Clock::time_point{} || now > next_ + period_) {
        next_ = now + period_;  // first frame, or too late: restart the cadence
        return;
    }
    // sleep most of the way, then spin the last half millisecond for accuracy
    auto spin = std::chrono::microseconds(500);
    if (next_ - now > spin) std::this_thread::sleep_for(next_ - now - spin);
    while (Clock::now() < next_) std::this_thread::yield();
    next_ += period_;
#endif
}

}  // namespace dg

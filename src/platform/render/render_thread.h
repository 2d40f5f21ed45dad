// A thread of its own for a GL context: the window's GL calls run there, so that the game's
// thread builds the next frame (input, step, the frame's lists) while the driver draws and
// shows this one. A software rasteriser (Mesa's llvmpipe) shades inside the flush and the
// swap, so on one thread the two would add up; here a frame costs the larger of the two.
//
// At most one frame is in flight: hand_over() returns once the frame before it has been
// drawn and shown, and the caller's RenderFrame trades places with the thread's, so
// nothing is copied or allocated per frame. The frame handed over waits in a slot of its
// own while the one before it is drawn, so the thread goes on to it the moment that one is
// shown, without waiting for the caller to wake up and hand it over. Any other GL call goes
// through run(), which waits for the frames handed over and runs the call on the thread.
//
//   RenderThread gl({.start = [&] { return make_context_and_renderer(); },  // "" or the error
//                    .draw = [&](const RenderFrame& f, uint32_t) { renderer->draw(f); swap(); },
//                    .stop = [&] { renderer.reset(); drop_context(); }});
//   std::string error;
//   if (!gl.ready(error)) fail(error);           // start's error, as a value
//   for (;;) { build_render_frame(world, frame); gl.hand_over(frame); }
//   gl.run([&] { renderer->read_pixels(px, w, h); });
//
// Between frames the thread may do work of its own in small pieces (Hooks::idle), so that
// what the first frame does not need is made after it is shown.
//
// What a frame refers to by pointer (textures) must stay as it is until the frame is drawn:
// change a picture in place only after run() or wait() returned.
//
// While the caller waits it also watches for a display lost under the thread (display_lost.h):
// the thread that noticed parks, and the waiting caller ends the run as the game's thread does.
// The browser build has no threads: the window draws inline there and does not use this.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/render/render_frame.h"

namespace dg {

class RenderThread {
public:
    struct Hooks {
        /// Runs first, on the thread: makes the context current there and sets up the
        /// renderer. Returns "" or a one-line error; after an error every later call still
        /// runs (the hooks and calls must then cope with having no renderer).
        std::function<std::string()> start;
        /// Draws one frame handed over and shows it; `settings` is the word handed over
        /// with it (the window: the level of detail).
        std::function<void(const RenderFrame&, uint32_t settings)> draw;
        /// Runs last, on the thread: releases the renderer and the context.
        std::function<void()> stop;
        /// Work for the thread's spare time (the driver's shader variants): runs after
        /// `start` until the first frame or call comes, and after each frame drawn while no
        /// other is waiting; never between two calls, which may depend on each other (draw,
        /// then read the pixels). Returns true while it has more to do. Keep each run
        /// short: a frame or call handed over meanwhile waits for it.
        std::function<bool()> idle;
    };

    /// Starts the thread, which runs `hooks.start` at once.
    explicit RenderThread(Hooks hooks);
    /// Draws what was handed over, runs `stop` and ends the thread.
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    /// Waits for `start`; false with its error.
    bool ready(std::string& error);
    /// Hands `frame` over to be drawn and shown, and returns once the frame handed over
    /// before it is shown. `frame` comes back holding the lists of a frame drawn before
    /// (the one handed over two calls ago; their capacity kept): clear it before building
    /// the next one. `settings` goes to `draw` with the frame.
    void hand_over(RenderFrame& frame, uint32_t settings = 0);
    /// Waits for the frame in flight, then runs `fn` on the thread and waits for it.
    template <class F>
    void run(F&& fn) {
        run_call(&invoke<std::remove_reference_t<F>>,
                 const_cast<void*>(static_cast<const void*>(&fn)));
    }
    /// Waits until every frame handed over has been drawn and shown.
    void wait();

private:
    template <class F>
    static void invoke(void* fn) {
        (*static_cast<F*>(fn))();
    }
    void run_call(void (*fn)(void*), void* arg);
    void loop();
    /// Waits on `done_` until `idle`, watching for a display lost under the thread.
    template <class Pred>
    void wait_until(std::unique_lock<std::mutex>& lock, Pred idle);

    Hooks hooks_;
    std::mutex mutex_;
    std::condition_variable wake_;  ///< to the thread: work has come
    std::condition_variable done_;  ///< to the callers: work is done
    RenderFrame pending_;           ///< the frame handed over; the thread's while frame_due_
    uint32_t pending_settings_ = 0;
    bool frame_due_ = false;
    RenderFrame drawing_;           ///< the frame being drawn while busy_; then the last one drawn
    bool busy_ = false;
    uint64_t handed_ = 0;           ///< frames handed over so far
    uint64_t shown_ = 0;            ///< frames drawn and shown so far
    void (*call_)(void*) = nullptr;
    void* call_arg_ = nullptr;
    bool started_ = false;
    bool stopping_ = false;
    int waiting_ = 0;  ///< callers waiting to hand a frame over or to run a call
    std::string start_error_;
    std::thread thread_;
};

}  // namespace dg

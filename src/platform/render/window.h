// Drawing contexts: the SDL2 window with an OpenGL 3.3 core context, and the offscreen EGL
// context for headless screenshots. Both hand out a RenderBackend (renderer.h), which draws into
// its own framebuffer of the frame's size; the window copies that to the screen on present.
//
// On the desktop the window's GL context lives on a render thread of its own
// (render_thread.h): show() hands a frame over and returns while it is drawn, so the caller
// builds the next frame meanwhile (one frame in flight). Every other renderer call waits for
// that frame and runs on the render thread, so a picture read back is the frame drawn last.
// open() returns once the window is there and the context and renderer are being made on
// that thread (the caller loads its content meanwhile); ready() waits and reports their
// errors. In the browser everything runs on the caller's thread, and the frame shown is drawn
// at the next poll_events(), so that the page's GPU process renders it while the next is made.
//
// Typical window loop:
//   std::string err;
//   auto win = Window::open({.width = 1280, .height = 720}, err);
//   if (!win) { print(err); return 2; }          // err suggests --headless
//   load_content(win->width(), win->height());
//   if (!win->ready(err)) { print(err); return 2; }
//   FrameLimiter limiter(win->vsync() ? 0 : 60);
//   for (;;) { input.begin_frame(); WindowEvents ev; win->poll_events(input, ev);
//              if (ev.quit_requested) break; ...; build(frame); win->show(frame);
//              limiter.wait(); }
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/render/renderer.h"

namespace dg {

struct WindowConfig {
    int width = 1280;                 ///< client size in pixels; default 1280
    int height = 720;                 ///< default 720
    bool fullscreen = false;          ///< borderless fullscreen at the desktop's size
    std::string title = "doorgunner";
    bool vsync = true;                ///< ask for swap interval 1 (may be refused)
    bool mobile = false;              ///< input: the left mouse button emulates touch 0
    bool resizable = true;            ///< the player may resize the window
};

/// What happened to the window during poll_events().
struct WindowEvents {
    bool quit_requested = false;      ///< close button, Alt-F4, SIGINT
    bool focus_lost = false;          ///< lost keyboard focus or was minimised this frame
    bool focus_gained = false;        ///< got focus back or was restored this frame
    bool resized = false;             ///< the drawable size changed (see width/height)
    int width = 0, height = 0;        ///< drawable size after the events, pixels
    bool fullscreen_toggled = false;  ///< F11 or Alt+Enter switched fullscreen on or off
};

/// What the render thread spent on the frames it drew, in milliseconds, with render timing
/// on (Window::set_render_timing): its GL calls (where a software driver shades vertices and
/// sorts triangles into tiles), the rasterising it then waited for (the driver's raster
/// threads), and the swap (the picture's way to the display).
struct RenderTimes {
    double gl_calls_ms = 0;
    double raster_ms = 0;
    double swap_ms = 0;
    int frames = 0;  ///< frames summed in the figures above
};

class Window {
public:
    /// Opens the window and its GL context; nullptr with a one-line `error` (naming the
    /// cause and suggesting --headless) when that is impossible.
    static std::unique_ptr<Window> create(const WindowConfig& config, std::string& error);
    /// Opens the window and leaves its GL context and renderer being made on the render
    /// thread; nullptr with a one-line `error` when no window opens. Sizes, events and the
    /// like work at once; call ready() before drawing, to hear whether the GL set-up failed.
    static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error);
    /// Waits for the GL set-up begun by open(); false with the one-line `error` create()
    /// would have given (the window then draws nothing).
    bool ready(std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int width() const;                ///< drawable width, pixels
    int height() const;               ///< drawable height, pixels
    bool vsync() const;               ///< true when the driver accepted swap interval 1
    bool has_focus() const;
    /// Each call waits for the frame in flight and runs where the context is current; the
    /// level of detail set here goes with the next frame drawn or shown. A texture's pixels
    /// may change in place only once finish() (or any other call) has returned.
    RenderBackend& renderer();
    /// Drains SDL's queue: input events into `input` (see sdl_input.h; call
    /// input.begin_frame() first), window events into `events`.
    void poll_events(InputState& input, WindowEvents& events);
    /// Copies the last drawn frame to the screen and swaps buffers.
    void present();
    /// Draws `frame` and shows it (present() included). On the desktop the render thread
    /// does that while the caller goes on: this returns once the frame shown before it is
    /// done, and `frame` comes back holding an older frame's lists, to be cleared before
    /// the next one is built (build_render_frame() does). In the browser the frame is kept
    /// the same way and drawn at the next poll_events(), after the page's animation frame.
    void show(RenderFrame& frame);
    /// Render timing (off by default): each frame shown is then rasterised to the end
    /// before its swap, so the three steps of RenderTimes are timed apart. The work and its
    /// order stay the same; only the swap no longer begins with the rasterising.
    void set_render_timing(bool on);
    /// The times of the frames drawn since the last call, summed (frames 0: none).
    RenderTimes take_render_times();
    void set_title(const std::string& title);
    /// Runs `save` when the connection to the display is lost (the X server went away),
    /// then ends the process with status 2: no window call can work after that. An empty
    /// function restores the default (Xlib prints a line and exits).
    static void on_display_lost(std::function<void()> save);
    /// Hides the pointer and confines it to the window, reporting only its movement
    /// (relative mouse mode), or gives it back; the input's pointer_captured() follows.
    /// False when the system refuses.
    bool set_pointer_captured(bool on, InputState& input);
    bool pointer_captured() const;
    /// Borderless fullscreen at the desktop's size, or back to the window. F11 and
    /// Alt+Enter toggle it inside poll_events() (those keys are not passed on as input).
    void set_fullscreen(bool on);
    bool fullscreen() const;
    /// The size of the window when it is not fullscreen (client area, pixels); what a next
    /// start should open with.
    int windowed_width() const;
    int windowed_height() const;
    SdlInput& input_backend();

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// An OpenGL 3.3 core context without any display (EGL, Mesa's surfaceless platform).
class OffscreenContext {
public:
    /// nullptr with a one-line `error` when no EGL/GL context can be made.
    static std::unique_ptr<OffscreenContext> create(std::string& error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;
    /// Each call waits for the frame in flight and runs where the context is current; the
    /// level of detail set here goes with the next frame drawn or shown. A texture's pixels
    /// may change in place only once finish() (or any other call) has returned.
    RenderBackend& renderer();
    /// Makes this context current again (after another context was used on this thread).
    void make_current();

private:
    struct Impl;
    explicit OffscreenContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// Sleeps so that wait() returns `fps` times a second on average (the fallback when vsync is
/// refused). fps <= 0 never sleeps. The game's rules count per frame, so frames lost to a
/// few slow ones are made up: while the cadence lags by at most kCatchUpFrames frames, wait()
/// returns at once until it is back on the beat. A longer pause (a load, a stall, a window in
/// the background) starts the cadence afresh instead of a burst of frames. In the browser
/// every wait() lasts until the page's next animation frame, whatever `fps`: that is where
/// the page gets its turn.
class FrameLimiter {
public:
    explicit FrameLimiter(double fps = 60.0) { set_fps(fps); }
    void set_fps(double fps);
    double fps() const { return fps_; }
    void wait();

    using Clock = std::chrono::steady_clock;
    static constexpr int kCatchUpFrames = 4;
    /// The rule of wait() at `now`: the time point to sleep until (at most `now`: none), the
    /// cadence moved on by one frame.
    Clock::time_point next_wake(Clock::time_point now);

private:
    double fps_ = 60.0;
    Clock::duration period_{};
    Clock::time_point next_{};
};

}  // namespace dg

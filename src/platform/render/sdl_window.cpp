// The SDL2 window with its OpenGL 3.3 core context. In the browser the same window is the
// page's canvas with a WebGL2 (OpenGL ES 3.0) context; see the __EMSCRIPTEN__ parts: the
// canvas backing store follows the element's size times the device pixel ratio, within a
// render-pixel cap, and frames are paced by the browser (frame_limiter.cpp).
// On the desktop the GL context lives on a render thread of its own (render_thread.h): open()
// returns as soon as the window is there, while the thread makes the context and the
// renderer, so that the caller's content loading overlaps it; ready() hands back the errors.
// In its spare time the thread then warms the driver's shaders up (they compile on their
// first draw in a software driver), a piece at a time, before and between frames.
// From then on every frame is drawn and swapped there while the caller builds the next one
// (show()), and every other renderer call waits for the frame in flight and runs there.
// With render timing on (--profile), the thread times its GL calls, the rasterising and the
// swap of each frame apart (take_render_times()).
// SDL's events stay on the caller's thread. In the browser there are no threads, but the
// same hand-over holds: show() keeps the frame, and the next poll_events() (the start of the
// next animation frame) draws and flushes it before the game steps, so that the browser's
// GPU process renders it while the game makes the next one (with a software compositor the
// page's commit waits for that rendering; drawn at the end of the frame, nothing would run
// beside it). Every other renderer call draws the kept frame first, as on the desktop.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "platform/render/display_lost.h"
#include "platform/render/gl_internal.h"
#include "platform/render/render_thread.h"
#include "platform/render/text.h"
#include "platform/render/window.h"

namespace dg {

namespace {

#ifdef __EMSCRIPTEN__
// WebGL2 has every function the renderer asks for under its desktop name but one.
void clear_depth_es(double depth) { glClearDepthf(float(depth)); }

void* gl_proc(const char* name) {
    if (std::strcmp(name, "glClearDepth") == 0) return reinterpret_cast<void*>(&clear_depth_es);
    return SDL_GL_GetProcAddress(name);
}

// The page's render-pixel cap (Module.dgMaxPixels, set from the quality setting; 0: none).
EM_JS(double, dg_page_max_pixels, (), { return Module.dgMaxPixels || 0; });

/// The canvas size in device pixels: its CSS size times the device pixel ratio, scaled
/// down as a whole when that exceeds the page's cap.
void canvas_target_size(int& w, int& h) {
    double max_pixels = dg_page_max_pixels();
    double cw = 0, ch = 0;
    emscripten_get_element_css_size("#canvas", &cw, &ch);
    double scale = emscripten_get_device_pixel_ratio();
    if (cw < 1 || ch < 1) cw = 1280, ch = 720;
    if (max_pixels > 0 && cw * ch * scale * scale > max_pixels) scale = std::sqrt(max_pixels / (cw * ch));
    w = std::max(1, int(std::lround(cw * scale)));
    h = std::max(1, int(std::lround(ch * scale)));
}
#else
void* gl_proc(const char* name) { return SDL_GL_GetProcAddress(name); }

/// Looks the UI font up on a thread of its own while SDL's video starts: fontconfig reads
/// its whole configuration on the first look-up (~10 ms), which would otherwise fall to
/// the render thread on its way to the first frame. The renderer's own look-up then finds
/// fontconfig ready. Joined before the renderer is made, or when dropped.
class FontLookAhead {
public:
    FontLookAhead() : thread_([] { find_font_file("DejaVu Sans"); }) {}
    ~FontLookAhead() { join(); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};
#endif

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    /// Made, used and released on the render thread (inline in the browser).
    std::unique_ptr<GlRendererBase> renderer;
    SdlInput input;
    std::vector<SDL_GameController*> controllers;
    bool vsync = false;  ///< written by the GL set-up
    bool focus = true;
    bool captured = false;
    bool fullscreen = false;
    int width = 0, height = 0;
    int windowed_w = 0, windowed_h = 0;  ///< client size outside fullscreen
#ifndef __EMSCRIPTEN__
    std::unique_ptr<FontLookAhead> font_look_ahead;  ///< joined by the render thread
    std::unique_ptr<RenderThread> gl_thread;
#else
    std::string gl_error;  ///< the inline GL set-up's
    RenderFrame kept;      ///< handed to show(), drawn at the next poll_events() or GL call
    RenderQuality kept_quality = RenderQuality::High;
    bool frame_kept = false;
    /// Draws the kept frame and has the GPU process start on it at once: a flush alone
    /// is held back while the frame's last render pass is open, a fence closes that pass.
    void draw_kept() {
        if (!frame_kept) return;
        frame_kept = false;
        draw_and_swap(kept, kept_quality);
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        glDeleteSync(fence);
    }
#endif

    /// What renderer() hands out: each call runs where the context is current, after the
    /// frame in flight; the level of detail goes with the next frame drawn.
    struct Front final : RenderBackend {
        Impl& impl;
        RenderQuality quality = RenderQuality::High;
        explicit Front(Impl& i) : impl(i) {}
        void draw(const RenderFrame& frame) override {
            impl.on_gl([&] {
                if (!impl.renderer) return;
                impl.renderer->set_quality(quality);
                impl.renderer->draw(frame);
            });
        }
        bool read_pixels(std::vector<uint8_t>& rgba, int& width, int& height) override {
            bool ok = false;
            impl.on_gl([&] { ok = impl.renderer && impl.renderer->read_pixels(rgba, width, height); });
            return ok;
        }
        RenderStats stats() const override {
            RenderStats s;
            impl.on_gl([&] {
                if (impl.renderer) s = impl.renderer->stats();
            });
            return s;
        }
        void invalidate_texture(const Texture* tex) override {
            impl.on_gl([&] {
                if (impl.renderer) impl.renderer->invalidate_texture(tex);
            });
        }
        void set_quality(RenderQuality q) override { quality = q; }
        void finish() override {
            impl.on_gl([&] {
                if (impl.renderer) impl.renderer->finish();
            });
        }
        std::string name() const override {
            std::string n = "gl";
            impl.on_gl([&] {
                if (impl.renderer) n = impl.renderer->name();
            });
            return n;
        }
    };
    Front front{*this};

    /// Runs `fn` where the context is current, once the frames handed over are drawn.
    template <class F>
    void on_gl(F&& fn) {
#ifdef __EMSCRIPTEN__
        draw_kept();
        fn();
#else
        gl_thread->run(fn);
#endif
    }
    /// Makes the context current on the calling thread and sets up the renderer for a
    /// drawable of `w` x `h`; "" or the one-line error.
    std::string set_up_gl(int w, int h, bool want_vsync);
    std::atomic<bool> timing{false};
    std::mutex times_mutex;
    RenderTimes times;  ///< summed since the last take_render_times(); under times_mutex
    /// Draws `frame` at `quality` and swaps (on the render thread on the desktop).
    void draw_and_swap(const RenderFrame& frame, RenderQuality quality) {
        if (!renderer) return;
        renderer->set_quality(quality);
        if (!timing.load(std::memory_order_relaxed)) {
            renderer->draw(frame);
            SDL_GL_SwapWindow(window);
            return;
        }
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        const auto t0 = Clock::now();
        renderer->draw(frame);
        const auto t1 = Clock::now();
        renderer->finish();
        const auto t2 = Clock::now();
        SDL_GL_SwapWindow(window);
        const auto t3 = Clock::now();
        std::lock_guard<std::mutex> lock(times_mutex);
        times.gl_calls_ms += ms(t1 - t0);
        times.raster_ms += ms(t2 - t1);
        times.swap_ms += ms(t3 - t2);
        ++times.frames;
    }
    /// Waits for the GL set-up; false with its error.
    bool ready(std::string& error) {
#ifdef __EMSCRIPTEN__
        error = gl_error;
        return error.empty();
#else
        return gl_thread->ready(error);
#endif
    }
    ~Impl() {
#ifdef __EMSCRIPTEN__
        renderer.reset();  // GL objects go while the context still exists
        if (context) SDL_GL_DeleteContext(context);
#else
        gl_thread.reset();  // draws what was handed over, then releases the renderer and context
#endif
        for (SDL_GameController* c : controllers) SDL_GameControllerClose(c);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }
    /// Reads the window's sizes (no GL).
    void measure_size() {
        SDL_GL_GetDrawableSize(window, &width, &height);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        input.config().screen_width = ww;
        input.config().screen_height = wh;
        if (!fullscreen) {
            windowed_w = ww;
            windowed_h = wh;
        }
    }
    void update_size() {
        measure_size();
        const int w = width, h = height;
        on_gl([&] {
            if (renderer) renderer->set_present_size(w, h);
        });
    }
    void set_fullscreen(bool on) {
        if (on == fullscreen) return;
        const int keep_w = windowed_w, keep_h = windowed_h;
        if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
        fullscreen = on;
        if (!on && keep_w > 0 && keep_h > 0) {
            // Back to the window at the size it had: without a window manager to restore it,
            // the X window would keep the desktop's size, and that would be remembered as
            // the windowed size for the next start.
            SDL_SetWindowSize(window, keep_w, keep_h);
        }
        update_size();
    }
    /// F11, or Enter with Alt held.
    static bool is_fullscreen_toggle(const SDL_KeyboardEvent& k) {
        if (k.repeat) return false;
        SDL_Keycode key = k.keysym.sym;
        return key == SDLK_F11 ||
               ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT));
    }
#ifdef __EMSCRIPTEN__
    /// Resizes the canvas backing store when the page or the pixel cap changed.
    void fit_canvas() {
        int w = 0, h = 0;
        canvas_target_size(w, h);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (w != ww || h != wh) SDL_SetWindowSize(window, w, h);
    }
#endif
};

namespace {
const char* const kHeadlessHint = " (run with --headless to play without a display)";
}  // namespace

std::string Window::Impl::set_up_gl(int w, int h, bool want_vsync) {
    context = SDL_GL_CreateContext(window);  // current on this thread from here on
    if (!context)
        return std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError() +
               kHeadlessHint;
#ifdef __EMSCRIPTEN__
    (void)want_vsync;
    vsync = true;  // the browser paces frames with the display (frame_limiter.cpp)
#else
    vsync = want_vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync) SDL_GL_SetSwapInterval(0);
#endif
    std::string gl_error;
    renderer = create_gl_renderer(&gl_proc, true, gl_error);
    if (!renderer) return "cannot set up OpenGL rendering: " + gl_error + kHeadlessHint;
    int depth_bits = 0;
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth_bits) == 0)
        renderer->set_window_has_depth(depth_bits >= 16);
    renderer->set_present_size(w, h);
    return "";
}

namespace {

#ifndef __EMSCRIPTEN__
/// Without a display SDL falls back to a driver that draws nowhere, and the game would run
/// unseen. So unless a driver is asked for by name (SDL_VIDEODRIVER, as tests do), a window
/// needs an X or Wayland display; with only DISPLAY set, X alone is tried (no Wayland probe
/// noise on stderr). Returns why there is no display, empty when there may be one.
std::string no_display_before_init(bool& x_only) {
    x_only = false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return "";
    const char* x = SDL_getenv("DISPLAY");
    const char* wl = SDL_getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl)) return "DISPLAY is not set";
    if (!wl || !*wl) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        x_only = true;
    }
    return "";
}
#endif

bool offscreen_driver() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    return (!asked || !*asked) && driver &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error) {
    const char* hint = kHeadlessHint;
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");  // the back key arrives as a key event
    if (config.mobile) SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    bool x_only = false;
#ifdef __EMSCRIPTEN__
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");  // the frame limiter alone yields to the page
#else
    if (std::string why = no_display_before_init(x_only); !why.empty()) {
        error = "no display (" + why + "); use --headless";
        return nullptr;
    }
    auto font_look_ahead = std::make_unique<FontLookAhead>();
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        if (x_only)
            error = std::string("no display (no X server answers on DISPLAY=") +
                    SDL_getenv("DISPLAY") + "); use --headless";
        else
            error = std::string("cannot start SDL video: ") + SDL_GetError() + hint;
        return nullptr;
    }
    if (offscreen_driver()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        error = "no display (no X or Wayland server answers); use --headless";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
#ifdef __EMSCRIPTEN__
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);  // ES 3.0 is WebGL2
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Depth, so that the renderer can draw straight into the window (gl_internal.h).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // ground shadows darken each pixel once
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    int w = config.width, h = config.height;
#ifdef __EMSCRIPTEN__
    canvas_target_size(w, h);  // the page lays out the canvas
#endif
    if (config.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            w = mode.w;
            h = mode.h;
        }
    }
    impl->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError() + hint;
        return nullptr;
    }
    impl->input.config().mobile = config.mobile;
    impl->fullscreen = config.fullscreen;
    impl->windowed_w = config.width;
    impl->windowed_h = config.height;
    impl->measure_size();
#ifdef __EMSCRIPTEN__
    impl->gl_error = impl->set_up_gl(impl->width, impl->height, config.vsync);
#else
    // The context is made on the render thread and stays current there. The raw pointer
    // holds: the thread ends in ~Impl, before anything it reads goes.
    Impl* raw = impl.get();
    impl->font_look_ahead = std::move(font_look_ahead);
    RenderThread::Hooks hooks;
    hooks.start = [raw, dw = impl->width, dh = impl->height, vsync = config.vsync] {
        raw->font_look_ahead->join();
        return raw->set_up_gl(dw, dh, vsync);
    };
    hooks.draw = [raw](const RenderFrame& frame, uint32_t quality) {
        raw->draw_and_swap(frame, RenderQuality(quality));
    };
    // llvmpipe compiles each shader for its GL state on the first draw that uses it. The
    // warm-up does that for every pass in the render thread's spare time, a piece at a
    // time: while the caller loads the content, then between frames. The first frame waits
    // for one piece at most and compiles itself what it needs that is not warm yet, rather
    // than waiting for passes it does not draw (the level's effects, the menu's 3D).
    hooks.idle = [raw] { return raw->renderer && raw->renderer->warm_up_step(); };
    hooks.stop = [raw] {
        raw->renderer.reset();  // GL objects go while the context still exists
        if (raw->context) {
            SDL_GL_MakeCurrent(raw->window, nullptr);
            SDL_GL_DeleteContext(raw->context);
            raw->context = nullptr;
        }
    };
    impl->gl_thread = std::make_unique<RenderThread>(std::move(hooks));
#endif
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

std::unique_ptr<Window> Window::create(const WindowConfig& config, std::string& error) {
    std::unique_ptr<Window> win = open(config, error);
    if (win && !win->ready(error)) win.reset();
    return win;
}

bool Window::ready(std::string& error) { return impl_->ready(error); }

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }
bool Window::vsync() const {
    std::string ignored;  // without a context there is no swap interval either
    impl_->ready(ignored);
    return impl_->vsync;
}
bool Window::has_focus() const { return impl_->focus; }
RenderBackend& Window::renderer() { return impl_->front; }
SdlInput& Window::input_backend() { return impl_->input; }

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }

bool Window::set_pointer_captured(bool on, InputState& input) {
    if (on != impl_->captured) {
        if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) return false;
        impl_->captured = on;
        if (!on) {
            // The pointer shows again where it is now.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            input.set_pointer_captured(false);
            input.set_mouse_position({float(x), float(impl_->input.config().screen_height) - 1.0f - float(y)});
        }
    }
    input.set_pointer_captured(on);
    return true;
}

bool Window::pointer_captured() const { return impl_->captured; }
void Window::set_fullscreen(bool on) { impl_->set_fullscreen(on); }
bool Window::fullscreen() const { return impl_->fullscreen; }
int Window::windowed_width() const { return impl_->windowed_w; }
int Window::windowed_height() const { return impl_->windowed_h; }

void Window::poll_events(InputState& input, WindowEvents& events) {
#ifdef __EMSCRIPTEN__
    impl_->fit_canvas();
    impl_->draw_kept();
#endif
    const int width_before = impl_->width, height_before = impl_->height;
    // In here the game's thread makes X calls and writes only this frame's input, nothing that
    // the display-lost hook saves (display_lost.h).
    struct InPump {
        InPump() { set_in_event_pump(true); }
        ~InPump() { set_in_event_pump(false); }
    } in_pump;
    SDL_Event e;
    auto lose = [&] {
        if (impl_->focus) events.focus_lost = true;
        impl_->focus = false;
    };
    auto gain = [&] {
        if (!impl_->focus) events.focus_gained = true;
        impl_->focus = true;
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: events.quit_requested = true; break;
            case SDL_APP_WILLENTERBACKGROUND: lose(); break;
            case SDL_APP_DIDENTERFOREGROUND: gain(); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED: lose(); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_RESTORED: gain(); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: impl_->update_size(); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
                if (Impl::is_fullscreen_toggle(e.key)) {
                    impl_->set_fullscreen(!impl_->fullscreen);
                    events.fullscreen_toggled = true;
                    break;
                }
                impl_->input.apply(input, &e);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                    impl_->controllers.push_back(c);
                break;
            default: impl_->input.apply(input, &e); break;
        }
    }
    impl_->input.end_events(input);
    events.resized = width_before != impl_->width || height_before != impl_->height;
    events.width = impl_->width;
    events.height = impl_->height;
}

void Window::present() {
    impl_->on_gl([&] { SDL_GL_SwapWindow(impl_->window); });
}

void Window::set_render_timing(bool on) { impl_->timing = on; }

RenderTimes Window::take_render_times() {
    std::lock_guard<std::mutex> lock(impl_->times_mutex);
    return std::exchange(impl_->times, RenderTimes{});
}

void Window::show(RenderFrame& frame) {
#ifdef __EMSCRIPTEN__
    impl_->draw_kept();
    std::swap(impl_->kept, frame);
    impl_->kept_quality = impl_->front.quality;
    impl_->frame_kept = true;
#else
    impl_->gl_thread->hand_over(frame, uint32_t(impl_->front.quality));
#endif
}

}  // namespace dg

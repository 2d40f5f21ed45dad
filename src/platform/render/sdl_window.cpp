// The SDL2 window with its OpenGL 3.3 core context.
#include <SDL.h>

#include <vector>

#include "platform/render/gl_internal.h"
#include "platform/render/window.h"

namespace dg {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlRendererBase> renderer;
    SdlInput input;
    std::vector<SDL_GameController*> controllers;
    bool vsync = false;
    bool focus = true;
    int width = 0, height = 0;

    ~Impl() {
        renderer.reset();  // GL objects go while the context still exists
        for (SDL_GameController* c : controllers) SDL_GameControllerClose(c);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }
    void update_size() {
        SDL_GL_GetDrawableSize(window, &width, &height);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        input.config().screen_width = ww;
        input.config().screen_height = wh;
        renderer->set_present_size(width, height);
    }
};

std::unique_ptr<Window> Window::create(const WindowConfig& config, std::string& error) {
    const char* hint = " (run with --headless to play without a display)";
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");  // the back key arrives as a key event
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError() + hint;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own framebuffer
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    int w = config.width, h = config.height;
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
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError() + hint;
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    impl->vsync = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!impl->vsync) SDL_GL_SetSwapInterval(0);
    std::string gl_error;
    impl->renderer = create_gl_renderer(
        [](const char* name) { return SDL_GL_GetProcAddress(name); }, true, gl_error);
    if (!impl->renderer) {
        error = "cannot set up OpenGL rendering: " + gl_error + hint;
        return nullptr;
    }
    impl->input.config().mobile = config.mobile;
    impl->update_size();
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }
bool Window::vsync() const { return impl_->vsync; }
bool Window::has_focus() const { return impl_->focus; }
RenderBackend& Window::renderer() { return *impl_->renderer; }
SdlInput& Window::input_backend() { return impl_->input; }

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }

void Window::poll_events(InputState& input, WindowEvents& events) {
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
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        int ow = impl_->width, oh = impl_->height;
                        impl_->update_size();
                        if (ow != impl_->width || oh != impl_->height) events.resized = true;
                        break;
                    }
                    default: break;
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                    impl_->controllers.push_back(c);
                break;
            default: impl_->input.apply(input, &e); break;
        }
    }
    impl_->input.end_events(input);
    events.width = impl_->width;
    events.height = impl_->height;
}

void Window::present() { SDL_GL_SwapWindow(impl_->window); }

}  // namespace dg

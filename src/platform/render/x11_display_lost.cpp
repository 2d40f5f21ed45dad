// What happens when the X server goes away under a running window. Xlib's own answer is to
// print a line and exit(1) from inside whatever call noticed it, losing the report. Here the
// program's handler runs first (it saves progress and writes the report), then the process
// ends with status 2: after a lost connection no X call can be made any more. The hook runs
// on the thread that set it (the game's); a helper thread that notices the loss first parks
// and leaves it to that thread (display_lost.h), so nothing saves while the game runs on,
// unless the game's thread is in the window's event pump, where it waits for good for the
// display lock the parked thread holds: then the parked thread saves.
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/render/display_lost.h"
#include "platform/render/window.h"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define DG_HAVE_XLIB 1
#endif

namespace dg {

namespace {

/// The one process-wide hook: Xlib's handler can reach nothing else.
std::function<void()>& lost_handler() {
    static std::function<void()> handler;
    return handler;
}
std::thread::id& hook_thread() {
    static std::thread::id id;
    return id;
}
std::atomic<bool>& lost_elsewhere() {
    static std::atomic<bool> lost{false};
    return lost;
}
std::atomic<bool>& in_event_pump() {
    static std::atomic<bool> in{false};
    return in;
}

#ifdef DG_HAVE_XLIB
int on_x_io_error(Display*) {
    if (std::this_thread::get_id() != hook_thread()) {
        // The game's thread ends the run when it next waits for this one. In the event pump
        // it cannot: it waits there for the display lock this thread holds while in here.
        lost_elsewhere() = true;
        for (;;) {  // Xlib ends the process if this returns
            if (in_event_pump()) end_for_lost_display();
            usleep(5000);
        }
    }
    end_for_lost_display();
}
#endif

}  // namespace

bool display_lost_elsewhere() { return lost_elsewhere(); }

void set_in_event_pump(bool in) { in_event_pump() = in; }

void end_for_lost_display() {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true))
        for (;;) pause();  // the other thread saves and ends the process
    std::function<void()> save = std::move(lost_handler());
    lost_handler() = nullptr;
    if (save) save();
    _exit(2);
}

void Window::on_display_lost(std::function<void()> save) {
    lost_handler() = std::move(save);
    hook_thread() = std::this_thread::get_id();
#ifdef DG_HAVE_XLIB
    XSetIOErrorHandler(lost_handler() ? on_x_io_error : nullptr);
#endif
}

}  // namespace dg

// What happens when the X server goes away under a running window. Xlib's own answer is to
// print a line and exit(1) from inside whatever call noticed it, losing the report. Here the
// program's handler runs first (it saves progress and writes the report), then the process
// ends with status 2: after a lost connection no X call can be made any more.
#include <unistd.h>

#include <functional>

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

#ifdef DG_HAVE_XLIB
int on_x_io_error(Display*) {
    std::function<void()> save = std::move(lost_handler());
    lost_handler() = nullptr;
    if (save) save();
    _exit(2);
}
#endif

}  // namespace

void Window::on_display_lost(std::function<void()> save) {
    lost_handler() = std::move(save);
#ifdef DG_HAVE_XLIB
    XSetIOErrorHandler(lost_handler() ? on_x_io_error : nullptr);
#endif
}

}  // namespace dg

// The page's canvas never goes away under the game the way an X server can: nothing to hear.
#include <unistd.h>

#include "platform/render/display_lost.h"
#include "platform/render/window.h"

namespace dg {

void Window::on_display_lost(std::function<void()>) {}
bool display_lost_elsewhere() { return false; }
void end_for_lost_display() { _exit(2); }
void set_in_event_pump(bool) {}

}  // namespace dg

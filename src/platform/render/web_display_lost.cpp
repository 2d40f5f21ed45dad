// The page's canvas never goes away under the game the way an X server can: nothing to hear.
#include "platform/render/window.h"

namespace dg {

void Window::on_display_lost(std::function<void()>) {}

}  // namespace dg

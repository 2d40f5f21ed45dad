// Between the window and its display-lost hook (x11_display_lost.cpp, web_display_lost.cpp):
// a lost X server noticed on a helper thread of the window (the renderer's warm-up) rather
// than on the game's own thread. The helper thread parks; the game's thread, which owns the
// state the hook saves, asks here and then ends the run itself.
#pragma once

namespace dg {

/// True when a thread other than the one that set Window::on_display_lost() found the
/// display gone (that thread is then parked for good).
bool display_lost_elsewhere();

/// Runs the hook (progress saved, report written) and ends the process with status 2.
[[noreturn]] void end_for_lost_display();

}  // namespace dg

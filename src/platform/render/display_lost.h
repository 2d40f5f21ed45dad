// Between the window and its display-lost hook (x11_display_lost.cpp, web_display_lost.cpp):
// a lost X server noticed on a helper thread of the window (the renderer's warm-up) rather
// than on the game's own thread. The helper thread parks; the game's thread, which owns the
// state the hook saves, asks here and then ends the run itself, unless it is stuck in the
// window's event pump behind the parked thread (set_in_event_pump).
#pragma once

namespace dg {

/// True when a thread other than the one that set Window::on_display_lost() found the
/// display gone (that thread is then parked for good).
bool display_lost_elsewhere();

/// Runs the hook (progress saved, report written) and ends the process with status 2. Only
/// the first caller saves; a second thread that gets here meanwhile parks.
[[noreturn]] void end_for_lost_display();

/// The game's thread says it is in (true) or out of (false) the window's event pump. A
/// helper thread that found the display gone holds Xlib's display lock while it is parked,
/// so a game thread in the pump waits for that lock for good: the parked thread then saves
/// in its place (the game stands still meanwhile, so nothing runs on beside the save).
void set_in_event_pump(bool in);

}  // namespace dg

// What the desktop window adds around a run: the window opens as the player left it, and
// the pointer is captured for aiming while a level is played.
//
// Remembered window: the preference keys "window.size" ("<w>x<h>", the client size outside
// fullscreen) and "window.fullscreen" (1 or 0) are written when the run ends and read at
// the next start; --size and --fullscreen on the command line win over them.
//
// Captured aim (the setting "settings.mouseCapture", default on): while a gun camera
// (MouseLock) is in play - time running, not paused - the pointer is hidden and confined
// (relative mouse mode), every movement aims and the left button fires. Escape (or the
// pause binding) releases it and pauses the level, and so does losing focus; it is taken
// again when play resumes (Resume) or by a click into the view. Runs whose input is scripted, the autopilot and the
// phone platform never capture: the drag-area rule holds there. Each change is logged:
// "pointer captured for aiming", "pointer released".
#pragma once

#include <string>

#include "platform/loop/world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"

namespace dg {

class MouseLock;

/// The window size and fullscreen state remembered in the preference file at `prefs_path`
/// (read only; a missing or unreadable file leaves `width`, `height` and `fullscreen` as
/// they are).
void remembered_window(const std::string& prefs_path, int& width, int& height, bool& fullscreen);
/// Stores the window's size outside fullscreen and its fullscreen state.
void remember_window(Prefs& prefs, const Window& window);

class PointerCapture {
public:
    /// `allowed`: the run may capture at all (window, desktop platform, input not
    /// scripted, no autopilot); the setting decides on top of that.
    explicit PointerCapture(bool allowed) : allowed_(allowed) {}
    /// Allowed and switched on by the setting right now.
    bool enabled(World& w) const;
    /// Once per frame after the window's events and before the World's step: captures or
    /// releases the pointer from this frame's input and the state of play.
    void update(World& w, Window& window, bool focus_lost);

private:
    /// A gun camera is in play: present, time running, not paused.
    bool playing(World& w);

    bool allowed_;
    bool was_playing_ = false;  ///< play was on at the previous frame
    bool held_back_ = false;  ///< released by the player (Escape, focus): wait for a click
    Ref<MouseLock> look_;
};

}  // namespace dg

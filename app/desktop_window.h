// What the desktop window adds around a run: the window opens as the player left it, and
// the pointer is captured for aiming while a level is played.
//
// Remembered window: the preference keys "window.size" ("<w>x<h>", the client size outside
// fullscreen) and "window.fullscreen" (1 or 0) are written when the run ends and read at
// the next start; --size and --fullscreen on the command line win over them.
//
// Captured aim ("settings.mouseCapture", default 1; 0 turns it off): while a gun camera
// (MouseLock) is in play - time running, not paused - the pointer is hidden and confined
// (relative mouse mode), every movement aims and the left button fires. Escape releases it
// (and pauses the level), and so does losing focus; it is taken again when play resumes
// (Resume) or by a click into the view. Runs whose input is scripted, the autopilot and the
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

/// The "settings.mouseCapture" preference: on unless set to 0.
bool mouse_capture_setting(const Prefs& prefs);

class PointerCapture {
public:
    /// `enabled`: the run may capture at all (window, desktop platform, setting on, input
    /// not scripted).
    explicit PointerCapture(bool enabled) : enabled_(enabled) {}
    /// Once per frame after the window's events and before the World's step: captures or
    /// releases the pointer from this frame's input and the state of play.
    void update(World& w, Window& window, bool focus_lost);
    bool enabled() const { return enabled_; }

private:
    /// A gun camera is in play: present, time running, not paused.
    bool playing(World& w);

    bool enabled_;
    bool was_playing_ = false;  ///< play was on at the previous frame
    bool held_back_ = false;  ///< released by the player (Escape, focus): wait for a click
    Ref<MouseLock> look_;
};

}  // namespace dg

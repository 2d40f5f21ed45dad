// SDL backend of the input: turns SDL events into the per-frame InputState.
//
// Mapping (the conventional one of desktop engines, so tuning numbers carry over):
//  - Mouse position: pixels with a bottom-left origin, y = height - 1 - sdl_y.
//  - "Mouse X" / "Mouse Y": pixel motion x 0.1 (mouse_axis_scale), y up positive; summed
//    over the frame's events.
//  - "Mouse ScrollWheel": wheel notches x 0.1 (wheel_scale), away from the user positive.
//  - While the InputState's pointer is captured (relative mouse mode) the position stays
//    parked off the screen; motion still feeds "Mouse X"/"Mouse Y" and buttons still press.
//  - Buttons left / right / middle. Keys by SDL's key name in lower case ("escape",
//    "space", "return", "r", "q", "f", "left shift", "up"...); key repeats are ignored.
//    The phone's back key (SDL_SCANCODE_AC_BACK) arrives as "escape".
//  - Fingers: SDL's normalised positions times the screen size, then the same bottom-left
//    flip; ids are small integers, the lowest free one for each new finger (0 first), with
//    phases Began, Moved, Ended (Canceled is not produced by SDL).
//  - With `mobile`, the left mouse button emulates finger id 0 (press = Began, motion while
//    held = Moved, release = Ended), and SDL's own mouse events synthesised from real touches
//    are ignored so a finger is not counted twice.
//  - Game controller: the right stick adds to "Mouse X"/"Mouse Y" every frame at
//    stick_look_scale per frame at full deflection (dead zone stick_dead_zone); buttons
//    arrive as the pad's own keys ("pad a", "pad start": gamepad_button_key in input.h).
// Window events (quit, focus, resize) are the window's business (window.h), not this one's.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/input/input.h"

namespace dg {

struct SdlInputConfig {
    int screen_width = 1280;         ///< pixels; default 1280 (the window updates it)
    int screen_height = 720;         ///< pixels; default 720
    bool mobile = false;             ///< left mouse button emulates touch 0; default off
    float mouse_axis_scale = 0.1f;   ///< axis units per pixel of motion; default 0.1
    float wheel_scale = 0.1f;        ///< axis units per wheel notch; default 0.1
    float stick_look_scale = 0.5f;   ///< axis units per frame at full right-stick deflection
    float stick_dead_zone = 0.15f;   ///< fraction of full deflection ignored; default 0.15
};

class SdlInput {
public:
    explicit SdlInput(SdlInputConfig config = {}) : config_(config) {}
    SdlInputConfig& config() { return config_; }
    const SdlInputConfig& config() const { return config_; }

    /// Applies one event; `sdl_event` points to an SDL_Event. True when it was an input event
    /// this backend used.
    bool apply(InputState& input, const void* sdl_event);
    /// Once per frame after the frame's events: adds the right stick to the look axes.
    void end_events(InputState& input);

private:
    Vec2 to_screen(float x_pixels, float y_pixels) const;
    int finger_id(int64_t finger, bool create);
    void release_finger(int64_t finger);

    SdlInputConfig config_;
    std::vector<std::pair<int64_t, int>> fingers_;  // SDL finger id -> our touch id
    bool emulating_ = false;                        // mouse emulates touch 0 right now
    float stick_x_ = 0, stick_y_ = 0;
};

}  // namespace dg

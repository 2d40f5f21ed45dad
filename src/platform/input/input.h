// Per-frame input state: touches, mouse, keys, the named axes and the accelerometer.
//
// Backends (the SDL window, the script runner, the autopilot) write into an InputState at
// the start of a frame; behaviours read it through World::input(). Positions are pixels
// from the bottom-left corner of the screen, y upward.
//
// Every write is also one InputOp handed to an optional InputObserver (the replay recorder
// listens there), and apply_op() performs an InputOp again: whatever a backend writes is
// recorded and replayed without the backend knowing. A new kind of write gets its own
// InputOp kind here.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace dg {

/// Which device family the game believes it runs on. `desktop` stands for the Windows
/// player, `editor` for the authoring editor on Windows, `mobile` for the phone (touch).
enum class Platform { Desktop, Editor, Mobile };
const char* platform_name(Platform p);
bool parse_platform(const std::string& s, Platform& out);

/// The key a game controller button presses: "pad " and the button's name as SDL names it
/// in lower case ("pad a", "pad rightshoulder", "pad start", "pad dpup"), for the buttons
/// a, b, x, y, leftshoulder, rightshoulder, start, back and the cross dpup, dpdown, dpleft,
/// dpright; nullptr for any other button. The pad never presses a keyboard key: what its
/// buttons do is the game's choice (core/Controls.h), so a remapped key leaves them alone.
const char* gamepad_button_key(const std::string& button);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;        ///< pixels, bottom-left origin
    Vec2 delta_position;  ///< movement since the previous frame
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

/// Where a captured pointer is parked: off the screen, below and left of it.
inline constexpr Vec2 kParkedPointer{-1, -1};

/// One write to the input state, as the recorder sees it and the replayer repeats it.
struct InputOp {
    enum class Kind {
        Mouse, Axis, Button, Key, TouchBegin, TouchMove, TouchEnd, Accel,
        CaptureOn, Captured  ///< the pointer-capture flags (`down` is the flag)
    };
    Kind kind = Kind::Mouse;
    std::string name;   ///< axis or key name
    int id = 0;         ///< touch id, or the mouse button
    bool down = false;  ///< button and key state
    float x = 0, y = 0, z = 0;  ///< position, axis amount (x), acceleration
};

class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void on_input(const InputOp& op) = 0;
};

class InputState {
public:
    // ---- read side (behaviours) ----
    int touch_count() const { return int(touches_.size()); }
    const Touch& touch(int i) const { return touches_.at(size_t(i)); }
    const std::vector<Touch>& touches() const { return touches_; }

    /// "Mouse X", "Mouse Y" (movement this frame, scaled), "Mouse ScrollWheel".
    float axis(std::string_view name) const;
    Vec2 mouse_position() const { return mouse_; }
    bool mouse_button(MouseButton b) const { return held_[int(b)]; }
    bool mouse_button_down(MouseButton b) const { return down_[int(b)]; }
    bool mouse_button_up(MouseButton b) const { return up_[int(b)]; }
    /// Keys by lower-case name ("escape", "space", "r", "q", "f", "return", "left"...).
    bool key(std::string_view name) const;
    bool key_down(std::string_view name) const;
    bool key_up(std::string_view name) const;
    /// Every key that went down this frame, by name (the "press a key" capture).
    std::vector<std::string> keys_pressed() const;
    Vec3 acceleration() const { return accel_; }
    /// The desktop window aims with a captured pointer in this run (the mouseCapture
    /// setting): hidden and confined while playing, every movement aims. False headless,
    /// with scripted input and on the phone platform.
    bool pointer_capture_on() const { return capture_on_; }
    /// The pointer is captured right now: it is parked off the screen (nothing on screen is
    /// under it), "Mouse X"/"Mouse Y" carry its movement, the left button fires.
    bool pointer_captured() const { return captured_; }

    // ---- write side (backends) ----
    /// Starts a new frame: clears per-frame edges and axes, turns Began touches into
    /// Stationary, removes Ended ones, zeroes touch deltas.
    void begin_frame();
    void set_mouse_position(Vec2 p);
    /// Adds to the per-frame axis value ("Mouse X" etc.).
    void add_axis(const std::string& name, float v);
    void set_mouse_button(MouseButton b, bool down);
    void set_key(const std::string& name, bool down);
    void touch_begin(int id, Vec2 p);
    void touch_move(int id, Vec2 p);
    void touch_end(int id, Vec2 p);
    void set_acceleration(Vec3 a);
    /// Both last across frames until set again.
    void set_pointer_capture_on(bool on);
    void set_pointer_captured(bool on);
    /// Performs a recorded write again (through the same write functions).
    void apply_op(const InputOp& op);
    /// Every later write is also passed to `o` (nullptr: none).
    void set_observer(InputObserver* o) { observer_ = o; }

private:
    void notify(InputOp::Kind k, const std::string& name, int id, bool down, float x, float y,
                float z = 0) {
        if (observer_) observer_->on_input({k, name, id, down, x, y, z});
    }
    InputObserver* observer_ = nullptr;
    std::vector<Touch> touches_;
    // Looked up by string_view (std::less<>), so reading a key or axis copies no text.
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, bool, std::less<>> keys_, keys_down_, keys_up_;
    Vec2 mouse_;
    bool held_[3] = {}, down_[3] = {}, up_[3] = {};
    Vec3 accel_{0, 0, -1};
    bool capture_on_ = false, captured_ = false;
};

}  // namespace dg

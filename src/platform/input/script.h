// Scripted input: timed input events and commands read from a text file.
//
//   <t> <command> <args>      t = real seconds since start; '#' starts a comment
//   key <name> down|up        mouse <x> <y> (pixels, bottom-left origin)
//   pad <button> down|up      a game controller button: a, b, x, y, leftshoulder,
//                             rightshoulder, start, back, dpup, dpdown, dpleft, dpright
//                             (it presses its pad key, "pad a": input.h)
//   button left|right|middle down|up          wheel <dy>
//   touch <id> begin|move|end <x> <y>         click <x> <y> (GUI point, top-left origin)
//   dump <label>              screenshot <file>              quit
// A dump label or a screenshot file is the rest of the line, blanks inside kept ("dump after
// the win"). A malformed line is refused with the file and line number. Events are applied in time
// order (lines with equal times in file order) at the start of the first frame whose real
// time has reached them. A click presses in one frame and releases in the next, as a finger
// or mouse does; on the phone platform it is a touch.
#pragma once

#include <string>
#include <vector>

#include "platform/input/input.h"

namespace dg {

struct ScriptEvent {
    enum class Kind { Key, Mouse, Button, Wheel, Touch, Click, Dump, Screenshot, Quit };
    double time = 0;
    Kind kind = Kind::Quit;
    int line = 0;
    std::string text;  ///< key name, dump label, screenshot file
    bool down = false;
    MouseButton button = MouseButton::Left;
    TouchPhase phase = TouchPhase::Began;
    int id = 0;
    float x = 0, y = 0, dy = 0;

    /// Key, pointer, wheel, touch or click (not a dump, screenshot or quit).
    bool is_input() const {
        return kind != Kind::Dump && kind != Kind::Screenshot && kind != Kind::Quit;
    }
};

/// Parses a script; false with "<label>:<line>: <what is wrong>" on the first bad line.
bool parse_script(const std::string& text, const std::string& label,
                  std::vector<ScriptEvent>& out, std::string& error);

/// A command for the runner (dump, screenshot, quit) that came due in a frame.
struct ScriptCommand {
    ScriptEvent::Kind kind;
    std::string text;
};

class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events);
    /// Applies the events due at real time `now` to `input` (after begin_frame) and
    /// returns the commands that came due.
    std::vector<ScriptCommand> apply(double now, InputState& input, int screen_height,
                                     Platform platform);
    bool finished() const { return next_ >= events_.size() && !release_pending_; }

private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    bool release_pending_ = false;
    bool release_is_touch_ = false;
    Vec2 release_at_;
};

/// Moves the mouse as a device does: the position, and "Mouse X"/"Mouse Y" axis movement of
/// 0.1 per pixel (the conventional scaling of mouse axes).
void move_mouse(InputState& input, Vec2 to);
inline constexpr float kMouseAxisPerPixel = 0.1f;

}  // namespace dg

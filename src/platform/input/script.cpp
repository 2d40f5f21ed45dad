/*
 * Turns script text into a list of events sorted by time, then plays that list into an InputState
 * frame by frame. parse_script() validates a line before adding its event, so ScriptPlayer applies
 * events without checking them again. The player walks the list with an index that only moves
 * forward: an event is applied once, and an earlier time does not bring it back. Input events
 * become InputState writes, while dump, screenshot and quit are returned for the caller to carry
 * out.
 */
#include "platform/input/script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/content/text_file.h"

namespace dg {

namespace {
bool number(const std::string& s, double& out) {
    // strtod reads nothing from an empty string and leaves end at its terminator, which would pass
    // below as the number 0.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole token must be used up: "1.5s" stops at the s and fails. isfinite refuses "nan",
    // "inf" and overflow such as 1e999, all of which strtod accepts. out may have changed even
    // when the result is false.
    return *end == '\0' && std::isfinite(out);
}
bool whole(const std::string& s, int& out) {
    double d;
    // Accepts "3", "3.0" and "3e2" but not "3.5". The limit keeps the cast to int in range;
    // negative numbers pass, so a caller that cannot use them checks for itself.
    if (!number(s, d) || d != std::floor(d) || std::fabs(d) > 1e6) return false;
    out = int(d);
    return true;
}
/// What follows the time and the command on a line, blanks inside kept and the ends
/// trimmed: a dump label or a file name may hold blanks.
std::string rest_of(const std::string& line) {
    // The blanks that stream extraction skips, apart from the newline, so words are counted here
    // as parse_script() splits them.
    const char* blanks = " \t\r\f\v";
    size_t at = line.find_first_not_of(blanks);
    // Each pass skips one word and the blanks after it. In "2.5 dump after the win" the position
    // goes 0, 4, 9, which leaves "after the win". A third word must exist, or the position becomes
    // npos and substr throws; the callers check argc first.
    for (int word = 0; word < 2; ++word) {
        at = line.find_first_of(blanks, at);
        at = line.find_first_not_of(blanks, at);
    }
    size_t end = line.find_last_not_of(blanks);
    return line.substr(at, end + 1 - at);
}
}  // namespace

// On failure out still holds the events of the lines before the bad one, unsorted, so it is usable
// only when the result is true. On success error is left as it was.
bool parse_script(const std::string& text, const std::string& label,
                  std::vector<ScriptEvent>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        // Without a '#', find gives npos and the whole line is kept. The cut comes before any
        // splitting, so a label or file name cannot contain a '#'.
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream ls(line);
        std::vector<std::string> w;
        for (std::string t; ls >> t;) w.push_back(t);
        if (w.empty()) continue;
        // Returns false in every case, so a branch can report and leave in one statement. args and
        // coord below go through it too, which is why their callers just return false.
        auto bad = [&](const std::string& what) {
            // Tokens are quoted as read: garbage bytes show escaped, never raw on a terminal.
            error = label + ":" + std::to_string(line_no) + ": " + printable(what, 200);
            return false;
        };
        ScriptEvent e;
        e.line = line_no;
        if (!number(w[0], e.time) || e.time < 0)
            return bad("expected a time in seconds, got \"" + w[0] + "\"");
        if (w.size() < 2) return bad("missing command after the time");
        const std::string& cmd = w[1];
        size_t argc = w.size() - 2;
        auto args = [&](size_t n, const char* form) {
            if (argc != n) return bad(std::string("expected \"") + form + "\"");
            return true;
        };
        auto coord = [&](const std::string& s, float& v) {
            double d;
            if (!number(s, d)) return bad("\"" + s + "\" is not a number");
            // The limit also keeps whole pixels exact, since a float holds integers exactly up to
            // 16777216.
            if (std::fabs(d) > 1e6) return bad("\"" + s + "\" is out of range (at most 1e6 pixels)");
            v = float(d);
            return true;
        };
        if (cmd == "key") {
            if (!args(2, "key <name> down|up")) return false;
            e.kind = ScriptEvent::Kind::Key;
            e.text = w[2];
            std::transform(e.text.begin(), e.text.end(), e.text.begin(), ::tolower);
            if (w[3] != "down" && w[3] != "up") return bad("key state must be down or up");
            e.down = w[3] == "down";
        } else if (cmd == "pad") {
            if (!args(2, "pad <button> down|up")) return false;
            e.kind = ScriptEvent::Kind::Key;
            // Pad names are not lower-cased as key names are, so "pad A" is refused. The null test
            // must come before the assignment to e.text, as a std::string cannot be built from
            // null.
            const char* key = gamepad_button_key(w[2]);
            if (!key) return bad("pad button must be a, b, x, y, leftshoulder, rightshoulder, start, back, "
                           "dpup, dpdown, dpleft or dpright");
            e.text = key;
            if (w[3] != "down" && w[3] != "up") return bad("pad button state must be down or up");
            e.down = w[3] == "down";
        } else if (cmd == "mouse") {
            if (!args(2, "mouse <x> <y>")) return false;
            e.kind = ScriptEvent::Kind::Mouse;
            if (!coord(w[2], e.x) || !coord(w[3], e.y)) return false;
        } else if (cmd == "button") {
            if (!args(2, "button left|right|middle down|up")) return false;
            e.kind = ScriptEvent::Kind::Button;
            if (w[2] == "left") e.button = MouseButton::Left;
            else if (w[2] == "right") e.button = MouseButton::Right;
            else if (w[2] == "middle") e.button = MouseButton::Middle;
            else return bad("button must be left, right or middle");
            if (w[3] != "down" && w[3] != "up") return bad("button state must be down or up");
            e.down = w[3] == "down";
        } else if (cmd == "wheel") {
            if (!args(1, "wheel <dy>")) return false;
            e.kind = ScriptEvent::Kind::Wheel;
            if (!coord(w[2], e.dy)) return false;
        } else if (cmd == "touch") {
            if (!args(4, "touch <id> begin|move|end <x> <y>")) return false;
            e.kind = ScriptEvent::Kind::Touch;
            // whole() lets negative numbers through, hence the second test.
            if (!whole(w[2], e.id) || e.id < 0) return bad("touch id must be a whole number");
            if (w[3] == "begin") e.phase = TouchPhase::Began;
            else if (w[3] == "move") e.phase = TouchPhase::Moved;
            else if (w[3] == "end") e.phase = TouchPhase::Ended;
            else return bad("touch phase must be begin, move or end");
            if (!coord(w[4], e.x) || !coord(w[5], e.y)) return false;
        } else if (cmd == "click") {
            if (!args(2, "click <x> <y>")) return false;
            e.kind = ScriptEvent::Kind::Click;
            if (!coord(w[2], e.x) || !coord(w[3], e.y)) return false;
        } else if (cmd == "dump") {
            if (argc == 0) return bad("expected \"dump <label>\"");
            e.kind = ScriptEvent::Kind::Dump;
            // Taken from the line and not joined from w, which has lost the inner blanks.
            e.text = rest_of(line);
        } else if (cmd == "screenshot") {
            if (argc == 0) return bad("expected \"screenshot <file>\"");
            e.kind = ScriptEvent::Kind::Screenshot;
            e.text = rest_of(line);
        } else if (cmd == "quit") {
            if (!args(0, "quit")) return false;
            e.kind = ScriptEvent::Kind::Quit;
        } else {
            return bad("unknown command \"" + cmd + "\"");
        }
        out.push_back(std::move(e));
    }
    // The player stops at the first event that is not due yet, so a late event placed early would
    // hold back those behind it. The sort must be stable: a key's down and up at the same time
    // would otherwise be able to swap.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return true;
}

void move_mouse(InputState& input, Vec2 to) {
    // Read before the position is overwritten, since the axes carry the difference: from (100,50)
    // to (130,40) adds 3.0 to "Mouse X" and -1.0 to "Mouse Y".
    Vec2 from = input.mouse_position();
    input.add_axis("Mouse X", (to.x - from.x) * kMouseAxisPerPixel);
    input.add_axis("Mouse Y", (to.y - from.y) * kMouseAxisPerPixel);
    input.set_mouse_position(to);
}

// The events must already be in time order, as parse_script() leaves them; they are not sorted
// again.
ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

std::vector<ScriptCommand> ScriptPlayer::apply(double now, InputState& in, int screen_h,
                                               Platform platform) {
    std::vector<ScriptCommand> cmds;
    // The release goes first and does not look at the time, so a click lasts from one call to the
    // next however long the frame is.
    if (release_pending_) {
        // The id has to match the one given to touch_begin() in the Click case, or the touch would
        // never end.
        if (release_is_touch_) in.touch_end(1000, release_at_);
        else in.set_mouse_button(MouseButton::Left, false);
        release_pending_ = false;
    }
    // 1e-9: times written in the script are met by frame times summed in floating point.
    while (next_ < events_.size() && events_[next_].time <= now + 1e-9) {
        // The index moves on before the event is handled, so the early return for a click does not
        // repeat that click in the next call.
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
            case ScriptEvent::Kind::Key: in.set_key(e.text, e.down); break;
            case ScriptEvent::Kind::Mouse: move_mouse(in, {e.x, e.y}); break;
            case ScriptEvent::Kind::Button: in.set_mouse_button(e.button, e.down); break;
            case ScriptEvent::Kind::Wheel: in.add_axis("Mouse ScrollWheel", e.dy); break;
            case ScriptEvent::Kind::Touch:
                // The parser produces only Began, Moved and Ended, so the last branch is the end
                // of a touch.
                if (e.phase == TouchPhase::Began) in.touch_begin(e.id, {e.x, e.y});
                else if (e.phase == TouchPhase::Moved) in.touch_move(e.id, {e.x, e.y});
                else in.touch_end(e.id, {e.x, e.y});
                break;
            case ScriptEvent::Kind::Click: {
                // GUI points are top-left; pointer positions bottom-left.
                Vec2 p{e.x, float(screen_h) - e.y};
                // With a screen height of 720, a click at y 100 arrives here as y 620.
                if (platform == Platform::Mobile) {
                    in.touch_begin(1000, p);
                    release_is_touch_ = true;
                } else {
                    move_mouse(in, p);
                    in.set_mouse_button(MouseButton::Left, true);
                    release_is_touch_ = false;
                }
                // Kept so that a touch ends where it began, with no movement added to its delta.
                release_at_ = p;
                // Events still due wait for the next call. With two clicks at 1.0, the first call
                // presses, the second releases and presses again, and the third releases. Commands
                // gathered before the click are still returned now.
                release_pending_ = true;
                // One click per frame: the release must land before the next press.
                return cmds;
            }
            case ScriptEvent::Kind::Dump:
            case ScriptEvent::Kind::Screenshot:
            // A quit does not end the loop: events behind it that are also due are applied in the
            // same call.
            case ScriptEvent::Kind::Quit: cmds.push_back({e.kind, e.text}); break;
        }
    }
    return cmds;
}

}  // namespace dg

// The replay file: a recorded session as text, one fact per line, so that two replays can
// be compared with diff and a frame can be edited by hand.
//
//   doorgunner replay 1                   first line
//   version "<build>"                     the program that recorded it
//   seed 42                               random source
//   scene 2 / level 1                     first scene; chosen level (-1: untouched)
//   platform desktop / size 1280 720      platform identity, screen size in pixels
//   option fps 1 / option content "dir"   command-line choices that change the game
//   pref "<key>" 40 / pref "<key>" "text" every preference value at the start
//   held <input line>                     input state at the start (pointer capture; in a
//                                         file that resumes, also keys, buttons, pointer
//                                         and touches held down then)
//   resume ...                            only in files that begin mid-session (below)
//   begin                                 end of the header
//   hash 0 <16 hex digits>                state hash before the first frame (only in files
//                                         from earlier builds; without it the first check
//                                         lists every object as new)
//   ... frames ...
//   end <last frame>                      written when the session ends normally
//
// A frame is the input written during it, then one line that closes it:
//   mouse X Y                   pointer position (pixels, bottom-left origin)
//   axis "Mouse X" V            added to an axis (mouse motion, wheel, right stick)
//   button left|right|middle down|up
//   key "<name>" down|up        keys, gamepad buttons (as the keys they press)
//   touch ID begin|move|end X Y
//   accel X Y Z                 accelerometer
//   capture on|off              the window aims with a captured pointer in this run
//   captured on|off             the pointer is captured right now
//   focus on|off                window focus
//   screen W H                  screen size changed
//   frame N DT                  closes frame N, stepped with DT real seconds
//   idle                        closes a frame the window spent in the background (no step)
// Every 60th frame is followed by its desync check, closed by its hash line:
//   state "<object>" "<field>" "<value>" ...   fields of an object that changed since the
//                                              last check, as field and value pairs
//   new "<object>" <16 hex> <8 hex> ...        an object that appeared (or whose field list
//                                              changed): hash of its field names, then a
//                                              hash of each field's value, in field order
//   gone "<object>"                            an object that left
//   hash N <16 hex digits>                     hash of the whole state after frame N (state.h)
// Quoted tokens are JSON strings; floats are the shortest text that reads back exactly.
//
// A file that was cut off (a crash, a kill) is valid up to its last closed frame: a partial
// last line (the zero bytes the recorder reserves past the text among them), input after the
// last closing line and state lines without their hash line are ignored, and `complete` is
// false.
//
// A file that begins mid-session (the window's last-minute buffer) carries the state the
// session had at a scene load, so the replay can start there:
//   resume scene 2                          the scene loaded by the first frame
//   resume clock C R P N S                  clock before the first frame: game clock, real
//                                           time, physics remainder, frame count, time scale
//   resume random "<state>"                 the random source
//   resume static "<name>" "<value>"        each value of the match state
//   (the pref lines then hold the values at that point)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/input.h"
#include "platform/loop/world.h"
#include "platform/prefs/prefs.h"

namespace dg {

inline constexpr int kReplayFormat = 1;
inline constexpr uint64_t kReplayCheckEvery = 60;

struct ReplayResume {
    bool present = false;
    int scene = 0;
    World::ClockState clock;
    std::string random;
    std::vector<std::pair<std::string, std::string>> statics;  ///< match state: name, value
};

struct ReplayHeader {
    std::string version;
    uint64_t seed = 0;
    int scene = 0;
    int level = -1;
    Platform platform = Platform::Desktop;
    int width = 1280, height = 720;
    bool fps = false;
    std::string content;  ///< empty: the default content folder
    std::map<std::string, Prefs::Value> prefs;
    std::vector<InputOp> held;  ///< input state at the start
    ReplayResume resume;
};

struct StateDelta {
    enum class Kind { Set, New, Gone };
    Kind kind = Kind::Set;
    std::string object;
    std::vector<std::pair<std::string, std::string>> fields;  ///< Set: field, value
    uint64_t names = 0;                                       ///< New
    std::vector<uint32_t> values;                             ///< New: value hashes
};

struct ReplayCheck {
    uint64_t frame = 0;
    uint64_t hash = 0;
    std::vector<StateDelta> deltas;
};

struct ReplayFrame {
    std::vector<InputOp> ops;
    int focus = -1;             ///< -1 unchanged, 0 lost, 1 gained
    int screen_w = 0, screen_h = 0;  ///< 0: unchanged
    bool stepped = true;        ///< false: an idle frame
    uint64_t number = 0;        ///< world frame after the step (stepped frames)
    float dt = 0;
    bool has_check = false;
    ReplayCheck check;
    int line = 0;               ///< line of the closing line
};

struct Replay {
    ReplayHeader header;
    bool has_start_check = false;
    ReplayCheck start_check;
    std::vector<ReplayFrame> frames;
    bool complete = false;      ///< the end line was read
};

/// Parses a replay; false with "<label>:<line>: <what is wrong>" (or "<label>: ...") when it
/// is not a replay or a line is malformed. A cut-off file parses (see above).
bool parse_replay(const std::string& text, const std::string& label, Replay& out,
                  std::string& error);

// ---- writing (the recorder) ----
std::string quote(const std::string& s);
/// `out += quote(s)`, without building a string when `s` needs no escapes.
void append_quoted(std::string& out, const std::string& s);
void append_float(std::string& out, float f);
std::string format_header(const ReplayHeader& h);
void append_op(std::string& out, const InputOp& op);
void append_frame_end(std::string& out, uint64_t number, float dt);
/// The same with the frame time's text already made (append_float's).
void append_frame_end(std::string& out, uint64_t number, std::string_view dt_text);
void append_hash(std::string& out, uint64_t frame, uint64_t hash);
void append_hex(std::string& out, uint64_t v, int digits);
/// The last `digits` (at most 16) hex digits of `v` written at `out`; returns their end.
char* put_hex(char* out, uint64_t v, int digits);

}  // namespace dg

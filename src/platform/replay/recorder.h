// The replay recorder: listens at the input seam (InputState's observer) and writes each
// frame of the session as replay text (replay_file.h).
//
// Per frame the runner calls, in order:
//   before_step(w)             after this frame's input was written, before World::step
//   after_step(w, dt)          after World::step: the frame's input, its closing line and,
//                              every 60th frame, the desync check
// or idle_frame() for a frame the window spent in the background (no step), plus
// set_focus() when the window's focus changed, and finish(w) once at the end.
//
// Two outputs, either or both:
//  - a file (--record): each frame is appended to the file as it closes (append_file.h:
//    a copy into a shared mapping, no system call), so a crash or a kill leaves every closed
//    frame on disk. Text is built in reused buffers.
//  - a ring of the last minute (the window's F9): frames are kept from the latest scene load
//    that lies at least `ring_seconds` back, because a replay can start only where the
//    recorded state is known: at the session's start or at a scene load (where the recorder
//    notes the clock, the random source, the match state, the preferences and the input held
//    down). The ring is bounded by `ring_bytes`; when a scene runs so long that its frames
//    would exceed it, the ring starts over at the next scene load and save_recent() says so.
// The desync check compares each object with what the file said of it at the check before
// and writes only what changed, so the file stays small and the player can name the first
// field that differs. The snapshot is taken a slice per frame (state.h): a check frame costs
// no more than any other, and neither does the start: nothing is taken before the first
// frame, so the first check lists every object as new (hashes only) and the file has no
// start hash.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/replay/append_file.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/state.h"

namespace dg {

class World;

struct RecorderConfig {
    std::string path;            ///< file to write; empty: none
    bool ring = false;           ///< keep the last minute for save_recent()
    double ring_seconds = 60;    ///< real seconds the ring holds at least
    size_t ring_bytes = 32u << 20;  ///< bound of the ring's text; default 32 MiB
};

class ReplayRecorder : public InputObserver {
public:
    ReplayRecorder();
    ~ReplayRecorder() override;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    /// Starts recording the session of `w` (its first scene already loaded): writes the
    /// header and the start hash, and hooks into the world's input. False with a one-line
    /// `error` when the file cannot be made.
    bool start(World& w, const ReplayHeader& header, const RecorderConfig& config,
               std::string& error);
    bool recording() const { return world_ != nullptr; }

    void on_input(const InputOp& op) override;
    void set_focus(bool focused);
    void before_step(World& w);
    void after_step(World& w, float dt);
    void idle_frame();
    /// Writes the end line and closes the file; the input hook is removed.
    void finish();

    /// Writes the ring (the last minute, from a scene load) as a complete replay to `path`.
    bool save_recent(const std::string& path, std::string& error) const;
    /// Writes the whole recording so far to `path`: the file's text when recording to one,
    /// else the ring (the browser's "save replay" uses this).
    bool save_so_far(const std::string& path, std::string& error) const;
    /// The first write failure, if any (the recording stopped there).
    const std::string& error() const { return error_; }

    /// Called by the recorder's probe when the world unloads a scene.
    void scene_unloaded(World& w);

private:
    struct Held {
        Vec2 mouse;
        bool mouse_set = false;
        bool buttons[3] = {};
        std::vector<std::string> keys;
        std::vector<std::pair<int, Vec2>> touches;
        Vec3 accel{0, 0, -1};
        bool accel_set = false;
        bool capture_on = false, captured = false;
        void apply(const InputOp& op);
        void to_ops(std::vector<InputOp>& out) const;
    };
    struct Chunk {
        std::string head;  ///< a file's header when a replay may start here; else empty
        std::string text;
        double real_end = 0;
    };
    /// What the file last said of one object (or pseudo-object): changes are written
    /// against it.
    struct Memo {
        uint32_t serial = 0;
        uint64_t path = 0, names = 0, hash = 0;
        std::string key;
        std::vector<uint32_t> values;
    };

    /// Writes the changes of slice `s` as just taken against what the file said of it.
    void note_slice(World& w, uint32_t s);
    /// Writes what changed in `o` since `m` (all of it as "new" when `fresh`), and keeps it.
    void note(World& w, StateObject& o, Memo& m, int pseudo, bool fresh);
    /// The pseudo-objects and the hash of the snapshot, at a check.
    void write_check(World& w, std::string& out);
    /// Unhooks from the world's input and its probe.
    void detach();
    void emit(const std::string& text);
    void push_ring(std::string head, const std::string& text, double real_end);

    World* world_ = nullptr;
    ReplayHeader header_;
    RecorderConfig config_;
    AppendFile file_;
    std::string error_;
    std::string frame_;        ///< this frame's text so far
    float dt_ = 0;             ///< the last frame time, and its text
    std::string dt_text_;
    std::vector<InputOp> frame_ops_;
    Held held_;                ///< input held down at the start of this frame
    int screen_w_ = 0, screen_h_ = 0;

    // desync check (the snapshot is taken a slice per frame, state.h)
    StateSnapshot state_{StateDetail::Hashes};
    std::vector<uint32_t> changed_;  ///< fields of one object that changed since the last check
    std::vector<Memo> memo_[kStateSlices], next_memo_;  ///< by slice, in number order
    std::vector<Memo> spare_memos_;  ///< of objects gone, for reuse
    Memo pseudo_memo_[StateSnapshot::kPseudo];
    bool pseudo_known_ = false;      ///< a check has written the pseudo-objects
    std::string changes_;            ///< the lines of the changes taken since the last check

    // scene loads inside the current step (the points a ring replay can start from)
    bool load_pending_ = false;
    World::ClockState clock_before_;
    bool unload_seen_ = false;
    ReplayHeader resume_;

    std::deque<Chunk> ring_;
    std::vector<std::string> spare_;  ///< texts of frames that left the ring, for reuse
    size_t ring_first_ = 0;      ///< running number of ring_.front() among all chunks pushed
    std::deque<size_t> starts_;  ///< running numbers of the chunks a replay can start at
    size_t ring_size_ = 0;
    std::string ring_note_;
};

}  // namespace dg

// The replay player: feeds a recorded session back into a World frame by frame and checks
// the recorded state hashes.
//
//   ReplayPlayer p;
//   if (!p.load(path, err)) fail(err);           // one line; the caller exits with 2
//   ... set the world up from p.replay().header (seed, scene, platform, size, prefs) ...
//   p.prime(w);                                  // then load the first scene
//   if (!p.begin(w, line)) stop(line);
//   while (const ReplayFrame* f = p.next(w)) {   // after w.begin_input_frame()
//       if (f->stepped) { w.step(f->dt); if (!p.check(w, *f, line)) stop(line); }
//   }
//   if (auto n = p.end_notice(); !n.empty()) print(n);
//
// The player takes the same snapshot slices as the recorder at the same frames (state.h),
// and the whole state before the first frame only for a file that has a start hash. On
// a hash mismatch it rebuilds the recorded snapshot of that check (its own at the previous
// matching check plus the recorded changes) and names the first object (by number) and field
// whose values differ. A replay that resumes mid-session is compared from the first check
// whose 60 frames it played in full.
#pragma once

#include <string>

#include "platform/replay/replay_file.h"
#include "platform/replay/state.h"

namespace dg {

class World;

class ReplayPlayer {
public:
    /// Reads and parses the file; false with one line naming the file (and line).
    bool load(const std::string& path, std::string& error);
    /// Uses already parsed replay text (`label` names it in messages).
    void use(Replay r, std::string label);
    const Replay& replay() const { return replay_; }

    /// Once the world is set up, before its first scene: the input state the recording
    /// started with.
    void prime(World& w) const;
    /// Once the world is set up (and, unless the replay resumes mid-session, its first scene
    /// loaded): restores a resume point (clock, random source, match state, held input, the
    /// scene to load) and checks the start hash. False with the stop line on a mismatch.
    bool begin(World& w, std::string& line);
    /// The next frame with its input applied to w.input() (call w.begin_input_frame()
    /// first); nullptr when no frames remain.
    const ReplayFrame* next(World& w);
    /// After stepping `f`: false with one line naming the frame, object and field when the
    /// state differs from the recording.
    bool check(World& w, const ReplayFrame& f, std::string& line);
    /// Frames played so far (closing lines, idle ones included).
    size_t played() const { return next_; }
    /// A line for the end of a replay that was cut off; empty when it reached its end line.
    std::string end_notice() const;

private:
    std::string mismatch(const ReplayCheck& c, uint64_t here) const;

    Replay replay_;
    std::string label_;
    size_t next_ = 0;
    StateSnapshot state_;
    bool base_valid_ = false;
    uint64_t taken_from_ = 0;  ///< the first frame whose slice was taken (0: all at the start)
};

}  // namespace dg

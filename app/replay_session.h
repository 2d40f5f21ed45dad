// Recording and playback wired into a run of the game (the format and the work are in
// platform/replay/).
//   --record FILE   the session is written to FILE as it runs, in every mode
//   --replay FILE   seed, scene, level, platform, screen size, options and preferences come
//                   from the file's header, input and frame times from its frames; the
//                   preferences live in a throwaway folder unless --prefs-dir is given
//   window          the last minute is kept in memory all the time; F9 saves it under
//                   <data folder>/replays/ and a notice on screen names the file
//   browser         a "SAVE REPLAY" button beside the pause, win and fail panels saves the
//                   same (the session from its latest scene load a minute or more back) and
//                   the page downloads it (offer_save_button)
// Exit status of a replay: 0 when it played to its end (a cut-off file says so on stderr),
// 1 on a desync (one line: frame, object, field), 2 when the file is not a valid replay.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "build_version.h"
#include "options.h"
#include "platform/replay/player.h"
#include "platform/replay/recorder.h"

namespace dg {

class World;
struct RenderFrame;

class ReplaySession {
public:
    ReplaySession() = default;
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    /// With --replay: reads the file and rewrites `o` from its header (and writes its
    /// preferences where the run will read them). False with one line when the file is bad.
    bool prepare(Options& o, std::string& error);
    bool playing() const { return playing_; }
    /// Whether the first scene comes from the replay (a file that resumes mid-session).
    bool resumes() const { return playing_ && player_.replay().header.resume.present; }
    /// Playback, before the first scene: the input state the recording started with.
    void prime(World& w) const { player_.prime(w); }

    /// Once the world and its first scene are ready: starts the recording (--record, and the
    /// ring in a window) or the playback. False with one line (and `exit_status`).
    bool start(World& w, const Options& o, uint64_t seed, bool window, std::string& error);

    /// Playback: the next recorded frame with its input applied; nullptr at the end.
    const ReplayFrame* next_frame(World& w) { return playing_ ? player_.next(w) : nullptr; }
    /// Around World::step.
    void before_step(World& w) { recorder_.before_step(w); }
    /// False with the desync line when playback went astray.
    bool after_step(World& w, float dt, const ReplayFrame* played, std::string& line);
    void focus_changed(bool focused) { recorder_.set_focus(focused); }
    void idle_frame() { recorder_.idle_frame(); }

    /// F9 in the window: saves the last minute; the notice is drawn for a few seconds.
    void save_recent(World& w);
    /// Offers the "SAVE REPLAY" button while a recording runs: a press writes the replay so
    /// far to `path` and hands it to `deliver` (with a file name for the player), which
    /// says whether it went.
    using Deliver = std::function<bool(const std::string& path, const std::string& name)>;
    void offer_save_button(std::string path, Deliver deliver);
    /// After each frame: the button shows while the pause, win or fail panel is up (time
    /// frozen, no settings panel over it); a press or tap on it saves.
    void update_save_button(World& w);
    /// Adds the button (if shown) and the notice (if one is up) to the frame's 2D list.
    void draw_notice(RenderFrame& frame, int width, int height) const;
    /// Writes the replay so far to `path` (the browser's "save replay").
    bool save_so_far(const std::string& path, std::string& error) const {
        return recorder_.save_so_far(path, error);
    }

    /// At the end of the run: closes the recording; the line to print for a cut-off replay.
    std::string finish();

private:
    /// Puts up the notice (and logs it; on stderr too with `to_stderr`).
    void say(World& w, std::string notice, bool to_stderr);

    ReplayPlayer player_;
    ReplayRecorder recorder_;
    bool playing_ = false;
    std::string throwaway_dir_;
    std::string data_dir_;
    std::string notice_;
    std::chrono::steady_clock::time_point notice_until_{};
    std::string button_path_;
    Deliver deliver_;
    bool button_shown_ = false;
};

}  // namespace dg

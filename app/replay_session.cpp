/*
 * Connects a run to the replay player and recorder. prepare puts a replay's settings into the
 * options before the world is set up, start begins playback or recording, after_step serves both
 * on each frame, and finish collects the closing message. playing_, set once prepare has fully
 * succeeded, decides between the two. Saves made during the run report through say, whose notice
 * draw_notice shows for four seconds. The button's press test and its drawing use the same
 * rectangle, so they cannot drift apart.
 */
#include "replay_session.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/Settings.h"
#include "level/GameInner.h"
#include "platform/loop/world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render_frame.h"


namespace dg {

namespace fs = std::filesystem;

namespace {
/// Local date and time for a saved replay's name: "2026-12-23-172429".
std::string time_stamp() {
    // The stamp is 17 characters and a terminator. Two saves within the same second get the same
    // name.
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", std::localtime(&now));
    return stamp;
}
}  // namespace

// Removes only the folder that prepare made; one given with --prefs-dir is never stored in
// throwaway_dir_. The error_code keeps a failed removal from throwing out of the destructor.
ReplaySession::~ReplaySession() {
    if (!throwaway_dir_.empty()) {
        std::error_code ec;
        fs::remove_all(throwaway_dir_, ec);
    }
}

bool ReplaySession::prepare(Options& o, std::string& error) {
    if (o.replay.empty()) return true;
    if (!player_.load(o.replay, error)) return false;
    const ReplayHeader& h = player_.replay().header;
    if (h.version != build_version())
        std::fprintf(stderr, "doorgunner: replay %s was recorded by doorgunner %s, this is %s; "
                             "trying it anyway\n",
                     o.replay.c_str(), h.version.c_str(), build_version());
    // The header wins over the command line here, so a --seed or --level beside --replay has no
    // effect. Only the content and preference folders below keep a given value.
    o.seed = h.seed;
    o.seed_given = true;
    o.scene = h.scene;
    o.level = h.level;
    o.platform = h.platform;
    o.width = h.width;
    o.height = h.height;
    o.size_given = true;  // not the size the window was left at
    o.fullscreen = false;
    o.fps = h.fps;
    if (o.content_dir.empty()) o.content_dir = h.content;
    if (o.prefs_dir.empty()) {
        // Never the player's own preferences: a folder of its own, removed at the end.
        std::string tmpl = (fs::temp_directory_path() / "doorgunner-replay-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer, so afterwards tmpl holds the real
        // folder name.
        if (!mkdtemp(tmpl.data())) return error = "cannot make a folder for the replay's preferences", false;
        throwaway_dir_ = o.prefs_dir = tmpl;
    }
    std::error_code ec;
    fs::create_directories(o.prefs_dir, ec);
    // Replaces any prefs.json already there, also in a folder given with --prefs-dir, so that the
    // run starts from the recorded values alone.
    std::ofstream out(o.prefs_dir + "/prefs.json", std::ios::binary | std::ios::trunc);
    out << Prefs::serialize(h.prefs);
    // Without the flush a full disk might show only when the stream closes, after the test below
    // has passed.
    out.flush();
    if (!out) return error = "cannot write the replay's preferences to " + o.prefs_dir, false;
    playing_ = true;
    return true;
}

bool ReplaySession::start(World& w, const Options& o, uint64_t seed, bool window,
                          std::string& error) {
    // The caller fills in prefs_dir first, so save_recent has a folder even when no option named
    // one.
    data_dir_ = o.prefs_dir;
    if (playing_) return player_.begin(w, error);
    RecorderConfig rc;
    rc.path = o.record;
    rc.ring = window;
    if (rc.path.empty() && !rc.ring) return true;
    ReplayHeader h;
    h.version = build_version();
    h.seed = seed;
    h.scene = o.scene;
    h.level = o.level;
    h.platform = o.platform;
    // Taken from the world, not from o, because the window may have opened at a remembered size.
    h.width = w.screen_width();
    h.height = w.screen_height();
    h.fps = o.fps;
    h.content = o.content_dir;
    h.prefs = w.prefs().values();
    return recorder_.start(w, h, rc, error);
}

bool ReplaySession::after_step(World& w, float dt, const ReplayFrame* played,
                               std::string& line) {
    recorder_.after_step(w, dt);
    if (played) return player_.check(w, *played, line);
    return true;
}

void ReplaySession::save_recent(World& w) {
    std::string dir = data_dir_ + "/replays";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string path = dir + "/" + time_stamp() + ".replay";
    std::string error;
    if (recorder_.save_recent(path, error)) say(w, "Replay saved: " + path, true);
    else say(w, "No replay saved: " + error, true);
}

void ReplaySession::say(World& w, std::string notice, bool to_stderr) {
    notice_ = std::move(notice);
    w.log(notice_);
    if (to_stderr) std::fprintf(stderr, "doorgunner: %s\n", notice_.c_str());
    // The steady clock keeps a change of the system time from stretching or cutting the notice.
    notice_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(4);
}

namespace {

/// Where the button sits: left of the panels, opposite the settings button.
Rect save_button_rect(int width, int height) {
    // Laid out for 1280x720 and scaled per axis: at 1920x1080 both factors are 1.5, which puts the
    // button at 232.5, 435 with a size of 330 by 96.
    const float kx = float(width) / 1280, ky = float(height) / 720;
    return {155 * kx, 290 * ky, 220 * kx, 64 * ky};
}

bool panel_up(World& w) {
    if (w.time_scale() != 0 || overlay_open(w)) return false;
    const GameInner* level = w.find_component<GameInner>();  // only while time is frozen
    if (!level) return false;
    for (const ObjectRef& p : {level->pausepenel, level->gamewinpanel, level->gameoverpanel})
        if (p && p->active_in_hierarchy()) return true;
    return false;
}

}  // namespace

void ReplaySession::offer_save_button(std::string path, Deliver deliver) {
    button_path_ = std::move(path);
    deliver_ = std::move(deliver);
}

void ReplaySession::update_save_button(World& w) {
    // deliver_ is empty until offer_save_button is called, so without an offer the button stays
    // hidden. panel_up comes last because it may search the scene.
    button_shown_ = deliver_ && !playing_ && recorder_.recording() && panel_up(w);
    if (!button_shown_) return;
    const InputState& in = w.input();
    const float h = float(w.screen_height());
    Rect r = save_button_rect(w.screen_width(), w.screen_height());
    auto inside = [&](Vec2 p) {  // input has its origin bottom-left, the GUI top-left
        // On a 1280x720 screen a click at p.y = 400 becomes y = 320, within the button's 290 to
        // 354.
        float y = h - p.y;
        return p.x >= r.x && p.x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    bool pressed = in.mouse_button_down(MouseButton::Left) && inside(in.mouse_position());
    for (int i = 0; i < in.touch_count() && !pressed; ++i)
        pressed = in.touch(i).phase == TouchPhase::Began && inside(in.touch(i).position);
    if (!pressed) return;
    const std::string name = "doorgunner-" + time_stamp() + ".replay";
    std::string error;
    // The page's console is no place for it: the notice on screen and the log say it.
    if (!recorder_.save_so_far(button_path_, error)) say(w, "No replay saved: " + error, false);
    else if (!deliver_(button_path_, name)) say(w, "No replay saved: the page cannot download it", false);
    else say(w, "Replay saved: " + name, false);
}

void ReplaySession::draw_notice(RenderFrame& frame, int width, int height) const {
    if (button_shown_) {
        DrawCmd2D back;
        back.kind = DrawCmd2D::Kind::Fill;
        back.rect = save_button_rect(width, height);
        back.color = {0.42f, 0.42f, 0.42f, 0.9f};  // the settings button's grey
        frame.draw2d.push_back(back);
        DrawCmd2D text;
        text.kind = DrawCmd2D::Kind::Text;
        text.rect = back.rect;
        text.text = "SAVE REPLAY";
        // Scales with the height alone: 22 at 720, 33 at 1080.
        text.font_size = int(22.0f * float(height) / 720);
        text.alignment = TextAnchor::MiddleCenter;
        text.color = {1, 1, 1, 1};
        frame.draw2d.push_back(text);
    }
    if (notice_.empty() || std::chrono::steady_clock::now() > notice_until_) return;
    float w = float(width);
    DrawCmd2D back;
    back.kind = DrawCmd2D::Kind::Fill;
    back.rect = {w * 0.1f, float(height) * 0.16f, w * 0.8f, 34};  // below the score plates
    back.color = {0, 0, 0, 0.6f};
    frame.draw2d.push_back(back);
    DrawCmd2D text;
    text.kind = DrawCmd2D::Kind::Text;
    text.rect = back.rect;
    text.text = notice_;
    text.font_size = 18;
    text.alignment = TextAnchor::MiddleCenter;
    text.color = {1, 1, 0.8f, 1};
    frame.draw2d.push_back(text);
}

std::string ReplaySession::finish() {
    // A recording error takes precedence over the player's notice; an empty string means there is
    // nothing to print.
    recorder_.finish();
    if (!recorder_.error().empty()) return recorder_.error();
    if (playing_) return player_.end_notice();
    return {};
}

}  // namespace dg

// The real binary in a real window under a virtual X display, driven by the real pointer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/content/resources.h"
#include "support/test_world.h"

namespace {

bool have(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

/// An Xvfb server on a free display number for the life of the test. Xvfb picks the number
/// itself and tells it through a pipe (-displayfd), so tests that run side by side never
/// share a display.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
                   "-nolisten", "tcp", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            stop();
            return;
        }
        name_ = ":" + number;
    }
    ~VirtualDisplay() { stop(); }
    bool ok() const { return pid_ > 0 && !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string name_;
};

/// The game in a window on `display`, with a script of dumps, its report read at the end.
class WindowRun {
public:
    WindowRun(const VirtualDisplay& display, const std::string& name) : dir_(dg::test::temp_dir(name)) {
        env_ = "DISPLAY=" + display.name() + " ";
    }
    const std::string& dir() const { return dir_; }
    /// Writes the preference file the run starts with.
    void prefs(const std::string& json) { std::ofstream(dir_ + "/prefs.json") << json; }
    /// Starts the game in the background (an empty `script` gives no --script at all);
    /// `audio_dummy` keeps SDL off the sound card.
    void start(const std::string& args, const std::string& script, bool audio_dummy = true,
               const std::string& env = "") {
        // With a script, a picture at 0.2 s of play tells drive() that the game runs: the
        // pointer's steps are timed from there, however long the start took.
        ready_ = script.empty() ? "" : dir_ + "/ready.png";
        std::ofstream(dir_ + "/script.txt") << (ready_.empty() ? "" : "0.2 screenshot " + ready_ + "\n") + script;
        std::string script_arg = script.empty() ? "" : " --script '" + dir_ + "/script.txt'";
        // The exit status is written once the game has ended, report and all.
        std::string run = "(" + env_ + env + (audio_dummy ? "SDL_AUDIODRIVER=dummy " : "") + "'" +
                          std::string(DG_BINARY) + "' " + args + " --prefs-dir '" + dir_ +
                          "' --report '" + dir_ + "/report.json'" + script_arg + " > '" + dir_ +
                          "/out.txt' 2> '" + dir_ + "/err.txt'; echo $? > '" +
                          dir_ + "/exit') &";
        ASSERT_EQ(std::system(run.c_str()), 0);
    }
    /// Runs shell commands with $w set to the game's window; false when no window came up
    /// within 30 s (a cold 2-core machine running the suite can take more than 5 s).
    bool drive(const std::string& commands) {
        std::string sh = env_ + "sh -c 'for i in $(seq 300); do w=$(xdotool search --name doorgunner 2>/dev/null | head -1); "
                                "[ -n \"$w\" ] && break; sleep 0.1; done; [ -n \"$w\" ] || exit 1; " +
                         (ready_.empty() ? "" : "for i in $(seq 300); do [ -f " + ready_ + " ] && break; sleep 0.05; done; ") +
                         commands + "'";
        return std::system(sh.c_str()) == 0;
    }
    /// Waits for the game to end and reads its report (null when it did not finish).
    nlohmann::json report(int seconds = 30) {
        for (int i = 0; i < seconds * 10 && !std::filesystem::exists(dir_ + "/exit"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the status line itself
        std::ifstream in(dir_ + "/report.json");
        if (!in) return nullptr;
        auto j = nlohmann::json::parse(in, nullptr, false);
        return j.is_discarded() ? nlohmann::json() : j;
    }
    std::string output() const {
        std::stringstream s;
        s << std::ifstream(dir_ + "/out.txt").rdbuf() << std::ifstream(dir_ + "/err.txt").rdbuf();
        return s.str();
    }

private:
    std::string dir_, env_;
    std::string ready_;  ///< the picture the game takes once it runs; empty without a script
};

/// A field of the first component `type` on the object at `path` in snapshot `snap`.
nlohmann::json field(const nlohmann::json& report, size_t snap, const std::string& path,
                     const char* type, const char* name) {
    for (auto& o : report["snapshots"][snap]["objects"])
        if (o["path"] == path)
            for (auto& c : o["components"])
                if (c["type"] == type) return c["fields"][name];
    return nullptr;
}

bool active(const nlohmann::json& report, size_t snap, const std::string& path) {
    for (auto& o : report["snapshots"][snap]["objects"])
        if (o["path"] == path) return o["active"].get<bool>();
    return false;
}

int count_log(const nlohmann::json& report, const std::string& line) {
    int n = 0;
    for (auto& l : report["log"]) n += l == line;
    return n;
}

const char* const kGunCamera = "Helicopter/Player/Main Camera";

}  // namespace

/// Each test gets its own virtual display (skipped where Xvfb or xdotool are missing).
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are installed by ./test";
        display_ = std::make_unique<VirtualDisplay>();
        ASSERT_TRUE(display_->ok());
    }
    WindowRun start_run(const std::string& name) { return WindowRun(*display_, name); }

private:
    std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(Window, RealPointerMovementTurnsTheGunCamera) {
    WindowRun run = start_run("window");
    // Without captured aim the pointer aims over the drag area, as the mouse rule says.
    run.prefs(R"({"settings.mouseCapture": 0})");
    std::string content = std::string(DG_SOURCE_DIR) + "/tests/e2e/fixtures/window";
    run.start("--content '" + content + "' --seconds 3.3 --size 640x360",
              "1.5 dump before\n3.0 dump after\n3.1 screenshot " + run.dir() + "/shot.png\n");
    // Move the real pointer across the window's left part.
    EXPECT_TRUE(run.drive("xdotool mousemove --window $w 100 180; sleep 1.8; "
                          "for x in 120 140 160 180 200 220; do xdotool mousemove --window $w $x 160; sleep 0.05; done"))
        << "no window appeared";
    auto report = run.report();
    ASSERT_TRUE(report.is_object()) << "the game did not finish; its output: " << run.output();
    ASSERT_EQ(report["snapshots"].size(), 2u);
    auto angle = [&](size_t snap, const char* name) {
        return field(report, snap, "Main Camera", "MouseLock", name).get<float>();
    };
    float yaw = angle(1, "rotationX") - angle(0, "rotationX");
    float pitch = angle(1, "rotationY") - angle(0, "rotationY");
    EXPECT_GT(yaw, 5.0f) << "moving right turns the view right";
    EXPECT_GT(pitch, 0.5f) << "moving up tilts the view up";
    // The window draws straight into its back buffer; the screenshot reads that frame back.
    dg::Texture shot;
    std::string err;
    ASSERT_TRUE(dg::load_png(run.dir() + "/shot.png", shot, err)) << err;
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 360);
    int differing = 0;
    for (size_t i = 4; i + 4 <= shot.rgba.size(); i += 4)
        differing += std::memcmp(&shot.rgba[i], &shot.rgba[0], 3) != 0;
    EXPECT_GT(differing, 5000) << "the screenshot shows only the sky: nothing was read back";
    EXPECT_EQ(count_log(report, "pointer captured for aiming"), 0);
}

TEST_F(Window, ProfileTimesTheRenderThreadsCallsRasterAndSwapApart) {
    WindowRun run = start_run("profile");
    run.start("--scene 2 --level 1 --seconds 1.5 --size 320x180 --profile", "");
    auto report = run.report();
    ASSERT_TRUE(report.is_object()) << "the game did not finish; its output: " << run.output();
    const auto& zones = report["profile"]["zones"];
    for (const char* name : {"render gl calls", "render raster", "render swap", "present"}) {
        ASSERT_TRUE(zones.contains(name)) << name;
        EXPECT_GT(zones[name]["ms"].get<double>(), 0.0) << name;
    }
    // every frame handed over but the last is drawn and timed by the time the next is handed over
    EXPECT_GE(zones["render raster"]["calls"].get<int>(), report["frames"].get<int>() / 2);
}

TEST_F(Window, CapturedAimTurnsWithoutALimitEscapeReleasesAndResizedButtonsWork) {
    WindowRun run = start_run("capture");
    // The shipped level; the sound card is left to SDL, whose complaints go to the log.
    run.start("--scene 2 --level 1 --seconds 10 --size 640x360",
              "0.5 dump before\n3.4 dump turned\n5.4 dump paused\n9.5 dump resumed\n", false);
    // 1600 pixels to the right: more than twice the window's width. Then Escape; then the
    // window grows to 900x500 and the pointer clicks RESUME where it is drawn now. (The
    // steps are far apart in time: the machine may be busy with other tests.)
    EXPECT_TRUE(run.drive("sleep 1.5; for i in $(seq 8); do xdotool mousemove_relative -- 200 0; sleep 0.05; done; "
                          "sleep 2; xdotool key Escape; sleep 1.5; xdotool windowsize $w 900 500; sleep 1; "
                          "xdotool mousemove --window $w 450 223; sleep 0.3; xdotool click 1"))
        << "no window appeared";
    auto report = run.report();
    ASSERT_TRUE(report.is_object()) << "the game did not finish; its output: " << run.output();
    ASSERT_EQ(report["snapshots"].size(), 4u);
    float yaw0 = field(report, 0, kGunCamera, "MouseLock", "rotationX").get<float>();
    float yaw1 = field(report, 1, kGunCamera, "MouseLock", "rotationX").get<float>();
    float limit = field(report, 1, kGunCamera, "MouseLock", "maximumX").get<float>();
    EXPECT_FLOAT_EQ(yaw1 - yaw0, limit) << "the view turns to its limit, past any pointer-position bound";
    EXPECT_GT(yaw1 - yaw0, 45.0f);

    EXPECT_EQ(report["snapshots"][2]["time_scale"], 0.0) << "Escape paused";
    EXPECT_TRUE(active(report, 2, "HUD/Panels/PausePanel"));
    EXPECT_EQ(report["snapshots"][3]["time_scale"], 1.0) << "RESUME answered in the resized window";
    EXPECT_FALSE(active(report, 3, "HUD/Panels/PausePanel"));
    EXPECT_EQ(count_log(report, "pointer captured for aiming"), 2) << "at the start, and again on Resume";
    EXPECT_EQ(count_log(report, "pointer released"), 1) << "by Escape";
    EXPECT_EQ(run.output().find("ALSA"), std::string::npos) << run.output();
}

TEST_F(Window, ThePauseButtonAnswersAfterAResizeAndSizeAndFullscreenAreRemembered) {
    WindowRun run = start_run("resize");
    run.prefs(R"({"settings.mouseCapture": 0})");
    run.start("--scene 2 --level 1 --seconds 7 --size 640x360", "4.0 dump end\n");
    // The pause button (II, near the top right) where it is drawn at 1000x560.
    // Then F11: fullscreen, remembered as such, with the window's own size kept for later,
    // also through a way back to the window and into fullscreen again (no window manager
    // here restores the window's size on the way back).
    EXPECT_TRUE(run.drive("sleep 1; xdotool windowsize $w 1000 560; sleep 1; "
                          "xdotool mousemove --window $w 959 99; sleep 0.3; xdotool click 1; sleep 0.5; "
                          "xdotool key F11; sleep 0.6; xdotool key F11; sleep 0.6; xdotool key F11"))
        << "no window appeared";
    auto report = run.report();
    ASSERT_TRUE(report.is_object()) << "the game did not finish; its output: " << run.output();
    ASSERT_EQ(report["snapshots"].size(), 1u);
    EXPECT_EQ(report["snapshots"][0]["time_scale"], 0.0) << "the pause button answered";
    EXPECT_TRUE(active(report, 0, "HUD/Panels/PausePanel"));
    EXPECT_EQ(report["prefs"]["window.size"], "1000x560") << "the next start opens at this size";
    EXPECT_EQ(report["prefs"]["window.fullscreen"], 1) << "F11 switched to fullscreen";
}

TEST_F(Window, AutopilotWinRecordedInTheWindowReplaysHeadlessToTheSameWinAndF9SavesTheLastMinute) {
    WindowRun run = start_run("replay");
    const std::string replay = run.dir() + "/win.replay";
    // No script: the autopilot demo ends a moment after the result, as a player would see it.
    // The software renderer keeps to two threads, so this long run leaves the machine to the
    // window tests beside it.
    run.start("--scene 2 --level 1 --seed 3 --autopilot --size 640x360 --record '" + replay + "'", "",
              true, "LP_NUM_THREADS=2 ");
    // Real keys and pointer on top of the autopilot: change gun, move, save with F9.
    EXPECT_TRUE(run.drive("sleep 16; xdotool key --window $w q; xdotool mousemove --window $w 300 200; "
                          "sleep 1; xdotool key --window $w F9"))
        << "no window appeared";
    auto report = run.report(180);
    ASSERT_TRUE(report.is_object()) << "the game did not finish; its output: " << run.output();
    ASSERT_EQ(report["statics"]["GameInner.gamewin"], true) << run.output();

    std::stringstream text;
    text << std::ifstream(replay).rdbuf();
    EXPECT_NE(text.str().find("key \"q\" down"), std::string::npos) << "the real key press is recorded";
    EXPECT_NE(text.str().find("key \"f9\" down"), std::string::npos);
    EXPECT_EQ(text.str().find("frame 300 0.016666668\n"), std::string::npos)
        << "frame times are the window's own, not the headless 1/60 s";

    auto play = dg::test::run_binary({"--headless", "--replay", replay});
    EXPECT_EQ(play.exit_code, 0) << play.err;
    EXPECT_EQ(play.err, "") << "no desync";
    EXPECT_EQ(play.report["frames"], report["frames"]) << "the win comes at the same frame";
    EXPECT_EQ(play.report["statics"], report["statics"]);
    // Only the window remembers its size on the way out.
    auto prefs = report["prefs"];
    prefs.erase("window.size");
    prefs.erase("window.fullscreen");
    EXPECT_EQ(play.report["prefs"], prefs);

    // F9 left a replay of the session so far in the data folder, and said so.
    std::vector<std::filesystem::path> saved;
    for (auto& e : std::filesystem::directory_iterator(run.dir() + "/replays")) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(count_log(report, "Replay saved: " + saved[0].string()), 1);
    auto minute = dg::test::run_binary({"--headless", "--replay", saved[0].string()});
    EXPECT_EQ(minute.exit_code, 0) << minute.err;
    EXPECT_EQ(minute.err, "");
    EXPECT_LT(minute.report["frames"].get<int>(), report["frames"].get<int>());
    EXPECT_GT(minute.report["real_seconds"].get<double>(), 10.0) << "F9 came 17 s in";
}

// The real binary in a real window under a virtual X display, driven by the real pointer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/test_world.h"

namespace {

bool have(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

/// An Xvfb server on a free display number for the life of the test.
class VirtualDisplay {
public:
    VirtualDisplay() {
        for (int n = 90 + (getpid() % 50); n < 200 && pid_ <= 0; ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
            name_ = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                execlp("Xvfb", "Xvfb", name_.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                       "tcp", (char*)nullptr);
                _exit(127);
            }
            for (int i = 0; i < 50; ++i) {
                if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ok() const { return pid_ > 0; }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace

TEST(Window, RealPointerMovementTurnsTheGunCamera) {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are installed by ./test";
    VirtualDisplay display;
    ASSERT_TRUE(display.ok());
    std::string dir = dg::test::temp_dir("window");
    std::string content = std::string(DG_SOURCE_DIR) + "/tests/e2e/fixtures/window";
    std::ofstream(dir + "/script.txt") << "1.5 dump before\n3.0 dump after\n3.1 screenshot " + dir + "/shot.png\n";
    std::string env = "DISPLAY=" + display.name() + " SDL_AUDIODRIVER=dummy ";
    std::string run = env + "'" + std::string(DG_BINARY) + "' --content '" + content +
                      "' --seconds 3.3 --size 640x360 --prefs-dir '" + dir + "' --report '" + dir +
                      "/report.json' --script '" + dir + "/script.txt' > '" + dir +
                      "/out.txt' 2>&1 &";
    ASSERT_EQ(std::system(run.c_str()), 0);
    // Wait for the window, then move the real pointer across its left part.
    std::string drive = env + "sh -c 'for i in $(seq 50); do w=$(xdotool search --name doorgunner 2>/dev/null | head -1); "
                              "[ -n \"$w\" ] && break; sleep 0.1; done; [ -n \"$w\" ] || exit 1; "
                              "xdotool mousemove --window $w 100 180; sleep 1.8; "
                              "for x in 120 140 160 180 200 220; do xdotool mousemove --window $w $x 160; sleep 0.05; done'";
    EXPECT_EQ(std::system(drive.c_str()), 0) << "no window appeared";
    for (int i = 0; i < 100 && !std::filesystem::exists(dir + "/report.json"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ifstream in(dir + "/report.json");
    ASSERT_TRUE(in) << "the game did not finish; its output: " << std::ifstream(dir + "/out.txt").rdbuf();
    auto report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(report.is_object());
    ASSERT_EQ(report["snapshots"].size(), 2u);
    auto angle = [&](int snap, const char* field) {
        for (auto& o : report["snapshots"][snap]["objects"])
            if (o["path"] == "Main Camera")
                for (auto& c : o["components"])
                    if (c["type"] == "MouseLock") return c["fields"][field].get<float>();
        return 0.0f;
    };
    float yaw = angle(1, "rotationX") - angle(0, "rotationX");
    float pitch = angle(1, "rotationY") - angle(0, "rotationY");
    EXPECT_GT(yaw, 5.0f) << "moving right turns the view right";
    EXPECT_GT(pitch, 0.5f) << "moving up tilts the view up";
    EXPECT_TRUE(std::filesystem::exists(dir + "/shot.png"));
}

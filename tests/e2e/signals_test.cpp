// SIGINT, SIGTERM and SIGHUP end a run the way a quit does: the frame finishes, progress is
// saved, the report is written, and the status is 128 + the signal. A window whose X server
// goes away ends the same way, with status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include "support/test_world.h"

using dg::test::slurp;

namespace {

/// Starts the game with `args`, stderr into `dir`/err.txt, environment `env` added.
pid_t start_game(const std::string& dir, std::vector<std::string> args, const char* env = nullptr) {
    pid_t pid = fork();
    if (pid == 0) {
        int err = open((dir + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (env) putenv(const_cast<char*>(env));
        std::vector<char*> argv{const_cast<char*>(DG_BINARY)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(DG_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

/// An Xvfb server on a display number of its own choosing (-displayfd).
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    Xvfb() {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
                   "tcp", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~Xvfb() { stop(); }
};

}  // namespace

TEST(Signals, EndTheRunWithTheReportWrittenAndProgressKept) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        std::string dir = dg::test::temp_dir("signal" + std::to_string(sig));
        // The autopilot wins level 1 and the game then waits on the win panel (a script,
        // even an empty one, keeps the demo from ending by itself).
        std::ofstream(dir + "/script.txt") << "# wait\n";
        pid_t pid = start_game(dir, {"--headless", "--autopilot", "--scene", "2", "--level", "1",
                                     "--seed", "11", "--seconds", "100000", "--script", dir + "/script.txt",
                                     "--prefs-dir", dir + "/prefs", "--report", dir + "/report.json"});
        ASSERT_GT(pid, 0);
        // Wait for the win to reach the save, then ask the game to stop.
        bool won = false;
        for (int i = 0; i < 600 && !won; ++i) {
            won = slurp(dir + "/prefs/prefs.json").find("\"unlockedLevels\": 1") != std::string::npos;
            if (!won) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(won) << "the autopilot did not win in time";
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        auto report = nlohmann::json::parse(slurp(dir + "/report.json"), nullptr, false);
        ASSERT_TRUE(report.is_object()) << "the report is written";
        EXPECT_EQ(report["prefs"]["unlockedLevels"], 1);
        EXPECT_NE(slurp(dir + "/err.txt").find("stopped by SIG"), std::string::npos) << slurp(dir + "/err.txt");
        EXPECT_NE(slurp(dir + "/prefs/prefs.json").find("\"bestScore\": 80"), std::string::npos);
    }
}

TEST(Signals, InAWindowTooAndWhenTheDisplayGoesAway) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is installed by ./test";
    struct {
        const char* what;
        int expected;
        bool lose_display;
        std::vector<std::string> scene;
        int play_ms;  ///< how long it plays once the window is there
    } cases[] = {{"SIGTERM to a window", 128 + SIGTERM, false, {"--scene", "1"}, 0},
                 {"the X server goes away", 2, true, {"--scene", "1"}, 0},
                 // While a level draws, the render thread is the one that mostly finds the
                 // display gone, and the game's thread waits for it in the event pump.
                 {"the X server goes away in a level", 2, true, {"--scene", "2", "--level", "1"}, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Xvfb x;
        ASSERT_FALSE(x.display.empty());
        std::string env = "DISPLAY=" + x.display;
        std::string dir = dg::test::temp_dir(c.lose_display ? "lost" : "window");
        std::vector<std::string> args = c.scene;
        args.insert(args.end(), {"--seconds", "60", "--prefs-dir", dir + "/prefs", "--report", dir + "/report.json"});
        pid_t pid = start_game(dir, args, env.c_str());
        ASSERT_GT(pid, 0);
        // The menu stores nothing by itself: wait for the window (up to 30 s: a cold 2-core
        // machine running the suite beside it is slow to open one), then end the run.
        std::string look = env + " sh -c 'for i in $(seq 300); do xdotool search --name doorgunner "
                           ">/dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1'";
        if (std::system("command -v xdotool >/dev/null 2>&1") == 0) EXPECT_EQ(std::system(look.c_str()), 0);
        else std::this_thread::sleep_for(std::chrono::seconds(3));
        std::this_thread::sleep_for(std::chrono::milliseconds(c.play_ms));
        if (c.lose_display) x.stop();
        else kill(pid, SIGTERM);
        // A run that hangs instead of ending fails here rather than holding up the suite.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 600 && !ended; ++i) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(ended) << "the run did not end within 30 s; " << slurp(dir + "/err.txt");
        ASSERT_TRUE(WIFEXITED(status)) << slurp(dir + "/err.txt");
        EXPECT_EQ(WEXITSTATUS(status), c.expected) << slurp(dir + "/err.txt");
        EXPECT_TRUE(nlohmann::json::parse(slurp(dir + "/report.json"), nullptr, false).is_object())
            << "the report is written";
        std::string err = slurp(dir + "/err.txt");
        EXPECT_NE(err.find(c.lose_display ? "connection to the display was lost" : "stopped by SIGTERM"),
                  std::string::npos) << err;
    }
}

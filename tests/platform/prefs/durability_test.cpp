// The preference file is replaced atomically: a process killed at any moment while it
// writes leaves the old or the new version, never a torn or empty one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/prefs/prefs.h"
#include "support/test_world.h"

using namespace dg;

TEST(PrefsDurability, KilledWritersNeverLeaveATornFile) {
    std::string dir = dg::test::temp_dir("durable");
    std::string path = dir + "/prefs.json";
    // Every version the writer stores is complete: generation n has bestScore n and a long
    // string so that a torn write would be visible.
    const std::string pad(4000, 'x');
    {
        Prefs p;
        ASSERT_TRUE(p.open(path));
        p.set_int("bestScore", 0);
        p.set_string("pad", pad);
        ASSERT_TRUE(p.flush());
    }
    std::mt19937 rng(42);
    int last_seen = 0;
    for (int round = 0; round < 25; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Prefs p;
            p.open(path);
            for (int n = p.get_int("bestScore") + 1;; ++n) {
                p.set_int("bestScore", n);
                p.set_int("unlockedLevels", n % 4);
                p.set_string("pad", pad);
                p.flush();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 20000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        Prefs q;
        ASSERT_TRUE(q.open(path)) << "round " << round << ": " << q.notice();
        int score = q.get_int("bestScore", -1);
        EXPECT_GE(score, last_seen) << "no progress is ever lost";
        EXPECT_EQ(q.get_string("pad"), pad);
        if (score > 0) {
            EXPECT_EQ(q.get_int("unlockedLevels"), score % 4);
        }
        last_seen = score;
    }
    EXPECT_GT(last_seen, 0) << "the writer made progress";
}

// Two instances on one folder: one toggles the sound switch over and over (a long menu run)
// while the other wins a level. Neither loses the other's values, and a key wins for the
// process that set it last.
TEST(PrefsDurability, TwoWritersOnOneFolderKeepEachOthersValues) {
    std::string dir = dg::test::temp_dir("two_writers");
    std::string path = dir + "/prefs.json";
    std::string b_done = dir + "/b-done", a_started = dir + "/a-started";
    auto exists = [](const std::string& p) { return std::filesystem::exists(p); };
    auto touch = [](const std::string& p) { std::ofstream(p) << "x"; };

    pid_t menu = fork();
    ASSERT_GE(menu, 0);
    if (menu == 0) {
        Prefs p;
        p.open(path);
        p.set_string("lastWriter", "menu");
        p.flush();
        touch(a_started);
        // Toggle until the other one is done, then a few times more: the old store wrote
        // its whole stale map here and wiped the other's values.
        int after = 0;
        for (int i = 0; after < 5; ++i) {
            p.set_int("Sound", i % 2);
            p.flush();
            if (exists(b_done)) ++after;
            usleep(2000);  // a frame writes at most once; the game runs far slower than this
        }
        p.set_int("Sound", 0);
        p.set_string("shared", "menu");  // set after the level's write: the menu's value wins
        _exit(p.flush() ? 0 : 1);
    }
    pid_t level = fork();
    ASSERT_GE(level, 0);
    if (level == 0) {
        Prefs p;
        p.open(path);
        p.set_string("shared", "level");
        while (!exists(a_started)) usleep(1000);
        bool ok = true;
        for (int i = 0; i < 100; ++i) {
            p.set_int("bestScore", 80 + i);
            p.set_int("unlockedLevels", 1);
            ok &= p.flush();
        }
        p.set_string("lastWriter", "level");  // after the menu's: the level's value wins
        ok &= p.flush();
        touch(b_done);
        _exit(ok ? 0 : 1);
    }
    int s_menu = 0, s_level = 0;
    waitpid(menu, &s_menu, 0);
    waitpid(level, &s_level, 0);
    EXPECT_TRUE(WIFEXITED(s_menu) && WEXITSTATUS(s_menu) == 0);
    EXPECT_TRUE(WIFEXITED(s_level) && WEXITSTATUS(s_level) == 0);

    Prefs q;
    ASSERT_TRUE(q.open(path)) << q.notice();
    EXPECT_EQ(q.get_int("unlockedLevels"), 1) << "the unlock survives the menu's writes";
    EXPECT_EQ(q.get_int("bestScore"), 179) << "so does the best score";
    EXPECT_EQ(q.get_int("Sound", -1), 0);
    EXPECT_EQ(q.get_string("shared"), "menu");
    EXPECT_EQ(q.get_string("lastWriter"), "level");
}

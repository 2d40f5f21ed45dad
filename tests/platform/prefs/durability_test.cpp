// The preference file is replaced atomically: a process killed at any moment while it
// writes leaves the old or the new version, never a torn or empty one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// Results, progress, statistics and achievements through the real binary: two won runs and
// a lost one of level 1 on one save, read back from the report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "level/LevelResults.h"
#include "support/test_world.h"

using dg::test::run_binary;
using nlohmann::json;

namespace {

// Plays level 1 three times on one preferences folder, two autopilot wins and then a loss without
// input, and keeps its own running totals to compare with the saved ones after each win. The order
// matters: the loss has to find the bests of the wins in place, and the two menu runs at the end
// read what all three left behind. The helpers search the report for a drawn text or a log line,
// and both match the whole string, not a part of it.
bool drawn_text(const json& report, const std::string& text) {
    for (const auto& c : report["gui"])
        if (c["text"] == text) return true;
    return false;
}

size_t log_count(const json& report, const std::string& line) {
    size_t n = 0;
    for (const auto& l : report["log"]) n += l == line;
    return n;
}

}  // namespace

TEST(Results, WinsAndALossAccumulateOnOneSave) {
    const std::string prefs = dg::test::temp_dir("results_prefs");
    // best_time counts tenths of a second, like the saved value. It starts far above any real run,
    // so the first win replaces it.
    int shots = 0, hits = 0, best_time = 1 << 30, best_stars = 0;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("won run " + std::to_string(run));
        auto r = run_binary({"--headless", "--autopilot", "--scene", "2", "--level", "1", "--seconds", "300",
                             "--seed", std::to_string(20 + run), "--prefs-dir", prefs});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        ASSERT_TRUE(r.report.is_object());
        const json& res = r.report["results"];
        ASSERT_TRUE(res.is_object());
        EXPECT_EQ(res["outcome"], "won");
        EXPECT_EQ(res["level"], 1);
        EXPECT_EQ(res["kills"], 8);
        const int s = res["shots"], h = res["hits"];
        EXPECT_GT(s, 0);
        EXPECT_LE(h, s);
        // A percentage rounded to the nearest whole number, halves upwards: 3 hits out of 8 shots
        // are 37.5, so 38.
        EXPECT_EQ(res["accuracy"], int(std::lround(100.0 * h / s)));
        const double seconds = res["seconds"];
        EXPECT_GT(seconds, 13.0) << "the intro counts";
        EXPECT_EQ(res["par"], 53.0);
        // Recomputed from the reported health and time, so the stars have to agree with the other
        // figures of the same result.
        EXPECT_EQ(res["stars"], dg::stars_for(res["health"], seconds, 53.0));
        shots += s;
        hits += h;
        // Rounded to tenths before the comparison: 47.26 s becomes 473. The lower of the two runs
        // is kept.
        best_time = std::min(best_time, int(std::lround(seconds * 10)));
        best_stars = std::max(best_stars, res["stars"].get<int>());

        const json& p = r.report["prefs"];
        // From the second run on this tells a kept best from an overwritten one, as a worse run
        // must not lower the stars or raise the time.
        EXPECT_EQ(p["progress.level1.stars"], best_stars);
        EXPECT_EQ(p["progress.level1.bestTime"], best_time);
        EXPECT_EQ(p["progress.level1.bestScore"], 80);
        // Wins, kills, shots and hits add up over the runs, unlike the bests above: after the
        // second win the kills are 16.
        EXPECT_EQ(p["stats.wins"], run);
        EXPECT_EQ(p["stats.kills"], 8 * run);
        EXPECT_EQ(p["stats.shots"], shots);
        EXPECT_EQ(p["stats.hits"], hits);
        EXPECT_EQ(p["achievements.firstKill"], 1);
        EXPECT_EQ(log_count(r.report, "achievement: First kill"), run == 1 ? 1u : 0u)
            << "an achievement is announced once";
        for (const char* t : {"RESULTS", "KILLS", "ACCURACY", "TIME", "HEALTH LEFT"})
            EXPECT_TRUE(drawn_text(r.report, t)) << t;
    }

    // No --autopilot and no input, but the same prefs folder, so the loss is added to the two
    // wins.
    auto r = run_binary({"--headless", "--scene", "2", "--level", "1", "--seconds", "330", "--seed", "4",
                         "--prefs-dir", prefs});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& res = r.report["results"];
    ASSERT_TRUE(res.is_object());
    EXPECT_EQ(res["outcome"], "lost");
    EXPECT_EQ(res["stars"], 0);
    EXPECT_EQ(res["kills"], 0);
    const json& p = r.report["prefs"];
    EXPECT_EQ(p["stats.losses"], 1);
    EXPECT_EQ(p["stats.wins"], 2);
    EXPECT_EQ(p["progress.level1.stars"], best_stars) << "a loss leaves the best stars";
    EXPECT_EQ(p["progress.level1.bestTime"], best_time);
    EXPECT_GT(p["stats.playSeconds"].get<int>(), 100);
    EXPECT_TRUE(drawn_text(r.report, "MISSION FAILED"));
    EXPECT_TRUE(drawn_text(r.report, "TIME SURVIVED"));
    // The panel of a lost level shows the time survived and leaves out the accuracy row.
    EXPECT_FALSE(drawn_text(r.report, "ACCURACY"));

    // The statistics panel of the menu shows the sums and the earned achievement, and the
    // mission card the best time and score.
    r = run_binary({"--headless", "--scene", "1", "--seconds", "3", "--prefs-dir", prefs},
                   "0.5 click 660 476\n1 quit\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(drawn_text(r.report, "STATISTICS"));
    // 8 kills from each win and none from the loss.
    EXPECT_TRUE(drawn_text(r.report, "16")) << "kills of both wins";
    EXPECT_TRUE(drawn_text(r.report, "EARNED"));
    // A new process on the same save, so the mission card can only get its figures from the
    // preferences.
    r = run_binary({"--headless", "--scene", "1", "--seconds", "3", "--prefs-dir", prefs},
                   "0.5 click 330 258\n1 quit\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    char best[64];
    // Splits the tenths into minutes, seconds and tenths: 473 gives 473 / 600 = 0, 473 / 10 % 60 =
    // 47 and 473 % 10 = 3, printed as 0:47.3.
    std::snprintf(best, sizeof best, "BEST %d:%02d.%d   SCORE 80", best_time / 600, best_time / 10 % 60,
                  best_time % 10);
    EXPECT_TRUE(drawn_text(r.report, best)) << best;
}

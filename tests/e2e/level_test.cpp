// The shipped level, played end to end by the real binary headless: the autopilot wins the
// four menu levels one after the other on one save, the player who does nothing is shot
// down, and the level draws a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/content/resources.h"
#include "support/test_world.h"

using dg::test::run_binary;
using nlohmann::json;

namespace {

const json* snapshot_object(const json& snap, const std::string& path) {
    for (const auto& o : snap["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

}  // namespace

TEST(Level, AutopilotWinsEachMenuLevelAndUnlocksTheNext) {
    // One save across the four runs: each win unlocks one more level.
    std::string prefs = dg::test::temp_dir("level_prefs");
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        auto r = run_binary({"--headless", "--autopilot", "--scene", "2", "--level", std::to_string(level),
                             "--seconds", "600", "--seed", std::to_string(10 + level), "--prefs-dir", prefs});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string won = "Result: level " + std::to_string(level) + " won";
        EXPECT_NE(r.out.find(won), std::string::npos) << r.out.substr(r.out.size() > 600 ? r.out.size() - 600 : 0);
        ASSERT_TRUE(r.report.is_object());
        EXPECT_LT(r.report["game_clock"].get<double>(), 600.0);
        EXPECT_EQ(r.report["statics"]["GameInner.gamewin"], true);
        EXPECT_EQ(r.report["statics"]["GameInner.gameOver"], false);
        EXPECT_EQ(r.report["prefs"]["unlockedLevels"], level);
        EXPECT_GE(r.report["prefs"]["bestScore"].get<int>(), 40 * level + 40);
    }
}

TEST(Level, WithNoInputThePlayerIsShotDownAndTheFailPanelShows) {
    auto r = run_binary({"--headless", "--scene", "2", "--level", "1", "--seconds", "330", "--seed", "4",
                         "--prefs-dir", dg::test::temp_dir("idle_prefs")},
                        "329 dump end\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& j = r.report;
    ASSERT_TRUE(j.is_object());
    EXPECT_LE(j["statics"]["GameManager.MAX_HEALTH"].get<double>(), 0.0);
    EXPECT_EQ(j["statics"]["GameInner.gameOver"], true);
    EXPECT_EQ(j["statics"]["GameInner.gamewin"], false);
    EXPECT_LT(j["game_clock"].get<double>(), 320.0) << "time stopped when the fail panel came up";
    EXPECT_EQ(j["prefs"].value("unlockedLevels", 0), 0);
    ASSERT_EQ(j["snapshots"].size(), 1u);
    const json& snap = j["snapshots"][0];
    EXPECT_EQ(snap["time_scale"], 0.0);
    const json* fail = snapshot_object(snap, "HUD/Panels/GameOverPanel");
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ((*fail)["active"], true);
    const json* win = snapshot_object(snap, "HUD/Panels/GameWinPanel");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ((*win)["active"], false);
    // the fail panel asked for its interstitial once
    EXPECT_EQ(j["adverts"].size(), 1u);
}

TEST(Level, AMinuteBehindThePausePanelCostsNoHealth) {
    // Escape at 30 s with the camp's soldiers firing; the minute behind the pause panel
    // leaves the health as it was, and the fire counts again once play resumes.
    auto r = run_binary({"--headless", "--scene", "2", "--level", "1", "--seconds", "95", "--seed", "3",
                         "--prefs-dir", dg::test::temp_dir("pause_fire_prefs")},
                        "30 key escape down\n30.05 key escape up\n31 dump early\n89 dump late\n"
                        "90 key escape down\n90.05 key escape up\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& j = r.report;
    ASSERT_TRUE(j.is_object());
    ASSERT_EQ(j["snapshots"].size(), 2u);
    auto health_at = [](const json& snap) {
        json f = dg::test::snapshot_fields(snap, "Helicopter/Player/Main Camera", "GameManager");
        return f.is_object() ? f["MAX_HEALTH"].get<double>() : 0.0;
    };
    const json& early = j["snapshots"][0];
    const json& late = j["snapshots"][1];
    EXPECT_EQ(early["time_scale"], 0.0);
    EXPECT_EQ(late["time_scale"], 0.0);
    const double paused = health_at(early);
    EXPECT_GT(paused, 0.0);
    EXPECT_LT(paused, 1000.0) << "the soldiers had been firing before the pause";
    EXPECT_EQ(health_at(late), paused);
    EXPECT_LT(j["statics"]["GameManager.MAX_HEALTH"].get<double>(), paused) << "fire again after resuming";
    EXPECT_EQ(j["statics"]["GameInner.gameOver"], false);
}

TEST(Level, ScreenshotAtTwentySecondsShowsTheCamp) {
    std::string dir = dg::test::temp_dir("level_shot");
    std::string png = dir + "/level.png";
    auto r = run_binary({"--headless", "--scene", "2", "--level", "1", "--seconds", "20", "--seed", "2",
                         "--screenshot", png, "--prefs-dir", dir});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    dg::Texture t;
    std::string err;
    ASSERT_TRUE(dg::load_png(png, t, err)) << err;
    ASSERT_EQ(t.width, 1280);
    ASSERT_EQ(t.height, 720);
    // Not blank: many distinct colours, and the sky, the sandy ground and the HUD differ.
    std::set<uint32_t> colours;
    double sum = 0, sum2 = 0;
    const size_t n = size_t(t.width) * size_t(t.height);
    for (size_t i = 0; i < n; i += 7) {
        const uint8_t* p = &t.rgba[i * 4];
        colours.insert(uint32_t(p[0] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | uint32_t(p[2] >> 3));
        double lum = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
        sum += lum;
        sum2 += lum * lum;
    }
    double m = sum / double(n / 7 + 1);
    double var = sum2 / double(n / 7 + 1) - m * m;
    EXPECT_GT(colours.size(), 200u);
    EXPECT_GT(var, 200.0);
}

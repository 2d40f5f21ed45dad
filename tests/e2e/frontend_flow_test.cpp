// The real binary from the splash: a scripted player waits for the menu, taps play and the
// first mission, and the loading bar takes the game into the level scene.
#include <gtest/gtest.h>

#include <string>

#include "support/test_world.h"

using dg::test::run_binary;

TEST(FrontendFlow, FromTheSplashThroughTheMenuIntoMissionOne) {
    const std::string prefs = dg::test::temp_dir("prefs");
    // The splash hands over at 5 s; the play button and the first mission card are where
    // content/scenes/menu.json puts them (GUI points, top-left origin).
    auto r = run_binary({"--headless", "--seconds", "9", "--seed", "3", "--prefs-dir", prefs},
                        "4.5 dump splash\n"
                        "5.5 dump menu\n"
                        "5.6 click 330 258\n"
                        "6.0 click 205 350\n"
                        "6.2 dump loading\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto& j = r.report;
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["scene"], 2);
    EXPECT_EQ(j["statics"]["MainMenu.Levelselected"], 1);

    auto has_object = [&](size_t snapshot, const std::string& path) {
        for (auto& o : j["snapshots"][snapshot]["objects"])
            if (o["path"] == path) return o["active"].get<bool>();
        return false;
    };
    ASSERT_EQ(j["snapshots"].size(), 3u);
    EXPECT_TRUE(has_object(0, "Splash"));
    EXPECT_TRUE(has_object(1, "UI/Main"));
    EXPECT_TRUE(has_object(2, "UI/Loading"));

    // The banner of the main panel, then the interstitial of the loading panel.
    std::vector<std::string> kinds;
    for (auto& a : j["adverts"]) kinds.push_back(a["kind"]);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], "smart_banner");
    EXPECT_EQ(kinds[1], "interstitial");
    EXPECT_GT(j["adverts"][1]["time"].get<double>(), 6.0);
}

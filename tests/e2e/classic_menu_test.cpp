// The classic menu screen (scene 3) through the real binary: its two switches in the
// preferences, the click and the listener volume, the share button's call through the share
// bridge, and the quit confirmation that the back key toggles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_world.h"

using dg::test::run_binary;
using nlohmann::json;

namespace {

// Points inside the buttons of a 1280 x 720 screen (GUI points, top-left origin): the
// column on the right starts at 0.69 x SW; play is the square at (0.362 SW, 0.28 SH).
constexpr const char* kShare = "1000 270";
constexpr const char* kSound = "1000 370";
constexpr const char* kMusic = "1000 460";
constexpr const char* kPlay = "563 302";

std::vector<std::string> log_from(const json& report, const std::string& first) {
    std::vector<std::string> all = report["log"].get<std::vector<std::string>>();
    auto at = std::find(all.begin(), all.end(), first);
    return {at, all.end()};
}

}  // namespace

TEST(ClassicMenu, SwitchesShareAndTheQuitConfirmation) {
    const std::string script = std::string("0.5 dump start\n") +
                               "1.0 click " + kMusic + "\n" +  // on -> off: no click
                               "1.5 click " + kSound + "\n" +  // on -> off: no click
                               "2.0 click " + kSound + "\n" +  // off -> on: a click, unheard
                               "2.5 click " + kShare + "\n" +
                               "3.0 key escape down\n3.05 key escape up\n3.2 dump quit\n" +
                               "3.5 click " + kPlay + "\n" +  // covered by the confirmation
                               "4.0 key escape down\n4.05 key escape up\n4.2 dump back\n";
    auto r = run_binary({"--headless", "--scene", "3", "--size", "1280x720", "--seconds", "4.5",
                         "--seed", "3", "--prefs-dir", dg::test::temp_dir("classic_menu")},
                        script);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& j = r.report;
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["scene"], 3) << "play under the quit confirmation loads nothing";
    EXPECT_EQ(j["prefs"]["MusicOn"], "False");
    EXPECT_EQ(j["prefs"]["SoundOn"], "True");
    EXPECT_FLOAT_EQ(j["mix"]["listener"].get<float>(), 0.0f) << "music off silences all sound";
    EXPECT_FALSE(j["activity_indicator"]["running"].get<bool>());

    // Two clicks (sound back on, share), both after the music went off, so neither is heard.
    std::vector<double> clicks;
    for (const auto& s : j["sounds"])
        if (s["clip"] == "click") {
            clicks.push_back(s["time"].get<double>());
            EXPECT_FLOAT_EQ(s["volume"].get<float>(), 2.0f);
            EXPECT_FALSE(s["audible"].get<bool>());
        }
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_NEAR(clicks[0], 2.0, 0.1);
    EXPECT_NEAR(clicks[1], 2.5, 0.1);

    // The share call: first and last line around the bridge's call, with the three strings.
    ASSERT_EQ(j["log"][0], "sharePluginClass is not null");
    auto share = log_from(j, "share call start");
    ASSERT_FALSE(share.empty());
    EXPECT_NE(std::find(share.begin(), share.end(), "share call end"), share.end());
    ASSERT_EQ(j["shares"].size(), 1u);
    EXPECT_EQ(j["shares"][0]["headline"], "Korvessa");
    EXPECT_EQ(j["shares"][0]["subject"], "Share");
    EXPECT_EQ(j["shares"][0]["text"], "Best helli Game");

    // The back key opens the confirmation and closes it again.
    const json& snaps = j["snapshots"];
    ASSERT_EQ(snaps.size(), 3u);
    auto is_quit = [](const json& snap) {
        const json menu = dg::test::snapshot_fields(snap, "ClassicMenu", "Menu");
        return menu.is_object() && menu["isQuit"].get<bool>();
    };
    ASSERT_TRUE(dg::test::snapshot_fields(snaps[0], "ClassicMenu", "Menu").is_object());
    EXPECT_FALSE(is_quit(snaps[0]));
    EXPECT_TRUE(is_quit(snaps[1]));
    EXPECT_FALSE(is_quit(snaps[2]));
}

TEST(ClassicMenu, AFirstStartStoresBothSwitchesOnAndHearsTheClick) {
    auto r = run_binary({"--headless", "--scene", "3", "--size", "1280x720", "--seconds", "1.5",
                         "--seed", "3", "--prefs-dir", dg::test::temp_dir("classic_first")},
                        std::string("1.0 click ") + kShare + "\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& j = r.report;
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["prefs"]["MusicOn"], "True");
    EXPECT_EQ(j["prefs"]["SoundOn"], "True");
    EXPECT_FLOAT_EQ(j["mix"]["listener"].get<float>(), 1.0f);
    ASSERT_EQ(j["sounds"].size(), 1u);
    EXPECT_EQ(j["sounds"][0]["clip"], "click");
    EXPECT_TRUE(j["sounds"][0]["audible"].get<bool>());
    // The pictures of both switches in their "on" state.
    bool sound_on = false, music_on = false;
    for (const auto& d : j["gui"]) {
        sound_on = sound_on || d["texture"] == "Sound_On_Btn";
        music_on = music_on || d["texture"] == "Music_On_Btn";
    }
    EXPECT_TRUE(sound_on);
    EXPECT_TRUE(music_on);
}

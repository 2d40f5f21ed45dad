// The music through the real binary: the track each scene plays, and what the music and
// effects volumes, the sound switch and the end of a level do to it, read from the report.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_world.h"

using dg::test::run_binary;
using nlohmann::json;

// Starts the binary once per case on a prepared preferences file and compares the report's music
// and mix sections with the expected numbers. The settings reach the game only through that file,
// so it has to be complete before the process starts. A second test lets the autopilot win and
// reads the order of entries in the track list instead.
TEST(Music, EachSceneHasItsTrackUnderTheMusicVolume) {
    // music and effects are the expected mix factors, the stored percentage over 100 (40 gives
    // 0.4). gain is what the track ends up with: it follows the music factor, except with the
    // sound switch off, where the factor stays 1 and the gain is 0.
    struct Case {
        const char* name;
        const char* prefs;
        const char* scene;
        const char* clip;
        double music, effects, gain;
        bool paused;
    } cases[] = {
        {"menu at the defaults", "{}", "1", "music_menu", 1, 1, 1, false},
        {"splash", "{}", "0", "music_menu", 1, 1, 1, false},
        {"both volumes", R"({"settings.musicVolume": 40, "settings.effectsVolume": 70})", "1",
         "music_menu", 0.4, 0.7, 0.4, false},
        {"music off", R"({"settings.musicVolume": 0})", "1", "music_menu", 0, 1, 0, false},
        {"effects off", R"({"settings.effectsVolume": 0})", "1", "music_menu", 1, 0, 1, false},
        {"sound switch off", R"({"Sound": 0})", "2", "music_level", 1, 1, 0, true},
        {"level", R"({"settings.musicVolume": 50})", "2", "music_level", 0.5, 1, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefs = dg::test::temp_dir("music_prefs");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the binary reads it.
        std::ofstream(prefs + "/prefs.json") << c.prefs;
        auto r = run_binary({"--headless", "--scene", c.scene, "--level", "1", "--seconds", "3",
                             "--seed", "2", "--prefs-dir", prefs});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const json& music = r.report["music"];
        EXPECT_EQ(music["clip"], c.clip);
        // The fade is reported apart from the settings, so it reaches 1 even in the cases whose
        // gain is 0.
        EXPECT_NEAR(music["volume"].get<double>(), 1.0, 1e-6) << "faded in after 1.5 s";
        EXPECT_NEAR(music["gain"].get<double>(), c.gain, 1e-6);
        EXPECT_NEAR(r.report["mix"]["music"].get<double>(), c.music, 1e-6);
        EXPECT_NEAR(r.report["mix"]["effects"].get<double>(), c.effects, 1e-6);
        EXPECT_EQ(r.report["mix"]["paused"], c.paused);
        // A single entry shows that the track was neither restarted nor replaced during the run.
        ASSERT_EQ(music["tracks"].size(), 1u);
        EXPECT_EQ(music["tracks"][0]["clip"], c.clip);
        for (const json& s : r.report["sounds"])
            EXPECT_FALSE(s["clip"].get<std::string>().starts_with("music_")) << "not a scene sound";
    }
}

// The level's loop fades out once the level is won: the win panel is quiet.
TEST(Music, TheLevelLoopEndsWithTheLevel) {
    auto r = run_binary({"--headless", "--autopilot", "--scene", "2", "--level", "1",
                         "--seconds", "60", "--seed", "3"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.report["results"]["outcome"], "won");
    const json& tracks = r.report["music"]["tracks"];
    // Stops the test here if there is no second entry, as tracks[1] is read below.
    ASSERT_GE(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]["clip"], "music_level");
    EXPECT_EQ(tracks[1]["clip"], "") << "silence after the win";
    EXPECT_GT(tracks[1]["time"].get<double>(), r.report["results"]["seconds"].get<double>());
    EXPECT_EQ(r.report["music"]["clip"], "");
}

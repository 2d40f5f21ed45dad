// The settings panel, the statistics panel and the first-play help through the real binary:
// what the player changes survives a restart, and the level's intro can be skipped once it
// has run.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_world.h"

using dg::test::run_binary;
using nlohmann::json;

namespace {

bool panel_shown(const json& report, const std::string& prefix) {
    for (const auto& p : report["ui"]["panels"])
        if (p.get<std::string>().rfind(prefix, 0) == 0) return true;
    return false;
}

bool drawn_text(const json& report, const std::string& text) {
    for (const auto& c : report["gui"])
        if (c["text"] == text) return true;
    return false;
}

const json* snapshot_object(const json& snap, const std::string& path) {
    for (const auto& o : snap["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

}  // namespace

// Menu: SETTINGS (660, 382); on the panel look sensitivity "+" (566, 114), the fire key's
// capture (1015, 114), DEFAULTS (930, 420), BACK (930, 482).
TEST(SettingsPanel, ChangesAreStoredAtOnceAndSurviveARestart) {
    const std::string prefs = dg::test::temp_dir("settings_prefs");
    auto r = run_binary({"--headless", "--scene", "1", "--seconds", "5", "--prefs-dir", prefs},
                        "0.5 click 660 382\n"
                        "1.0 click 566 114\n"
                        "1.2 click 566 114\n"
                        "1.5 click 1015 114\n"
                        "1.7 key p down\n"
                        "1.75 key p up\n"
                        "# keys and the pad: up from the fire key to the dead zone, right raises it\n"
                        "2.0 key up down\n2.05 key up up\n"
                        "2.1 key right down\n2.15 key right up\n"
                        "2.5 key escape down\n2.55 key escape up\n"
                        "3 quit\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& s = r.report["settings"];
    EXPECT_EQ(s["lookSensitivity"], 120);
    EXPECT_EQ(s["deadZone"], 20);
    EXPECT_EQ(s["key"]["fire"], "p");
    EXPECT_EQ(r.report["prefs"]["settings.lookSensitivity"], 120);
    EXPECT_FALSE(drawn_text(r.report, "SETTINGS") && drawn_text(r.report, "DEFAULTS"))
        << "Escape closed the panel";
    EXPECT_FALSE(panel_shown(r.report, "UI/Quit")) << "and left the quit question alone";
    EXPECT_TRUE(panel_shown(r.report, "UI/Main"));

    // A restart reads them back; DEFAULTS puts everything back and is stored as well.
    r = run_binary({"--headless", "--scene", "1", "--seconds", "5", "--prefs-dir", prefs},
                   "0.5 click 660 382\n1.5 click 930 420\n2 click 930 482\n3 quit\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.report["settings"]["lookSensitivity"], 100);
    EXPECT_EQ(r.report["settings"]["key"]["fire"], "space");
    EXPECT_EQ(r.report["prefs"]["settings.key.fire"], "space");
    EXPECT_TRUE(drawn_text(r.report, "SETTINGS")) << "BACK closed it: the opening button is back";
}

// A setting changed in the store takes effect in the running level: captions off hide the
// radio calls' words, and a bad stored value is reported once and read as its default.
TEST(SettingsPanel, StoredSettingsActInTheLevel) {
    const std::string prefs = dg::test::temp_dir("settings_level_prefs");
    {
        std::ofstream(prefs + "/prefs.json")
            << R"({"settings.captions": 0, "settings.showFps": 1, "settings.deadZone": 99})";
    }
    auto r = run_binary({"--headless", "--autopilot", "--scene", "2", "--level", "1", "--seconds", "30",
                         "--seed", "5", "--prefs-dir", prefs});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    size_t bad = 0;
    for (const auto& l : r.report["log"])
        bad += l == "settings: settings.deadZone = 99 is out of range 0..50; using 15";
    EXPECT_EQ(bad, 1u);
    bool caption = false, fps = false;
    for (const auto& c : r.report["gui"]) {
        const std::string t = c["text"];
        caption |= t.size() > 2 && t.front() == '"';
        fps |= t.ends_with(" FPS");
    }
    EXPECT_FALSE(caption);
    EXPECT_TRUE(fps) << "settings.showFps shows the counter as --fps does";
}

// Level 1 played once: every first-play hint has been shown and stored; the next time a
// press of Space during the intro ends it at once, as if it had run.
TEST(FirstPlay, HintsOnceThenTheIntroCanBeSkipped) {
    const std::string prefs = dg::test::temp_dir("first_play_prefs");
    const std::string skip = "2 key space down\n2.05 key space up\n3 dump after\n";
    auto r = run_binary({"--headless", "--autopilot", "--scene", "2", "--level", "1", "--seconds", "60",
                         "--seed", "7", "--prefs-dir", prefs},
                        skip);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json* obj = snapshot_object(r.report["snapshots"][0], "HUD/Objectives/Objective_L1");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ((*obj)["active"], false) << "the first time the intro plays whole";
    for (const char* h : {"hints.aim", "hints.auto", "hints.reload", "hints.scope"})
        EXPECT_EQ(r.report["prefs"][h], 1) << h;
    EXPECT_EQ(r.report["prefs"]["progress.level1.played"], 1);

    r = run_binary({"--headless", "--scene", "2", "--level", "1", "--seconds", "20", "--seed", "7",
                    "--prefs-dir", prefs},
                   skip + "13.5 dump later\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    obj = snapshot_object(r.report["snapshots"][0], "HUD/Objectives/Objective_L1");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ((*obj)["active"], true) << "skipped: the objective panel is up at once";
    obj = snapshot_object(r.report["snapshots"][1], "HUD/Objectives/Objective_L1");
    EXPECT_EQ((*obj)["active"], false) << "and gone 3 s later, no second intro end at 13 s";
    EXPECT_FALSE(drawn_text(r.report, "Move the mouse over the view to aim the gun"));
}

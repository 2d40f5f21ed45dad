// The keyboard and the game controller on the shipped level, through the real binary: each
// press does what the README's controls table says, read from the state dumps; with the
// keys remapped, the new keys and the pad's unchanged buttons do the same.
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_world.h"

using dg::test::run_binary;
using nlohmann::json;

namespace {

/// The fields of component `type` on the object at `path` in a snapshot; null when absent.
json fields_of(const json& snap, const std::string& path, const std::string& type) {
    for (const auto& o : snap["objects"])
        if (o["path"] == path)
            for (const auto& c : o["components"])
                if (c["type"] == type) return c["fields"];
    return nullptr;
}

bool active(const json& snap, const std::string& path) {
    for (const auto& o : snap["objects"])
        if (o["path"] == path) return o["active"].get<bool>();
    return false;
}

struct Device {
    const char* name;
    const char* press;    ///< script command that presses a button: "<cmd> <button>"
    const char* mode, *fire, *reload, *gun, *pause;
    bool remapped;        ///< play with every action on another key
};

/// The preference file of a player who moved every action to another key.
constexpr const char* kRemappedKeys =
    R"({"settings.key.fire": "j", "settings.key.reload": "k", "settings.key.gun": "l",
        "settings.key.mode": "m", "settings.key.scope": "z", "settings.key.pause": "p"})";

}  // namespace

TEST(Controls, KeysAndControllerButtonsWorkTheGunStationOnTheShippedLevel) {
    const Device devices[] = {
        {"keyboard", "key", "f", "space", "r", "q", "escape", false},
        {"controller", "pad", "rightshoulder", "a", "x", "y", "start", false},
        {"remapped keyboard", "key", "m", "j", "k", "l", "p", true},
        {"controller with remapped keys", "pad", "rightshoulder", "a", "x", "y", "start", true},
        {"controller's back button", "pad", "rightshoulder", "a", "x", "y", "back", true},
    };
    const std::string gm_path = "Helicopter/Player/Main Camera";
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        auto press = [&](double t, const char* button, double hold = 0.1) {
            std::string down = std::to_string(t) + " " + d.press + " " + button + " down\n";
            return down + std::to_string(t + hold) + " " + d.press + " " + button + " up\n";
        };
        // All during the intro: the gun station answers from the first frame.
        std::string script = "1.0 dump start\n" + press(1.2, d.mode) + "1.5 dump mode\n" +
                             press(1.6, d.fire, 0.4) + "2.2 dump fired\n" + press(2.4, d.reload) +
                             "2.7 dump reloaded\n" + press(2.8, d.gun) + "3.1 dump gun\n" +
                             press(3.2, d.pause) + "3.5 dump paused\n";
        const std::string prefs = dg::test::temp_dir("controls_prefs");
        if (d.remapped) std::ofstream(prefs + "/prefs.json") << kRemappedKeys;
        auto r = run_binary({"--headless", "--scene", "2", "--level", "1", "--seconds", "3.6",
                             "--seed", "3", "--prefs-dir", prefs},
                            script);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const json& snaps = r.report["snapshots"];
        ASSERT_EQ(snaps.size(), 6u);
        json start = fields_of(snaps[0], gm_path, "GameManager");
        ASSERT_TRUE(start.is_object()) << "the level has its gun station";
        EXPECT_FALSE(start["firing"].get<bool>());
        EXPECT_EQ(start["playerGunBurst"], 30);
        EXPECT_EQ(start["gun_temp"], 0);

        json mode = fields_of(snaps[1], gm_path, "GameManager");
        EXPECT_TRUE(mode["firing"].get<bool>()) << "the fire-mode button switched to manual";
        EXPECT_EQ(mode["playerGunBurst"], 30) << "manual mode fires nothing by itself";

        int left = fields_of(snaps[2], gm_path, "GameManager")["playerGunBurst"].get<int>();
        EXPECT_LT(left, 30) << "the fire button fires in manual mode";
        EXPECT_GT(left, 20) << "shots stay paced by the gun's fire clip";

        json reloaded = fields_of(snaps[3], gm_path, "GameManager");
        EXPECT_EQ(reloaded["playerGunBurst"], 30) << "the reload button filled the magazine";
        EXPECT_GT(reloaded["timeReload"].get<int>(), 0);

        EXPECT_EQ(fields_of(snaps[4], gm_path, "GameManager")["gun_temp"], 1) << "gun changed";
        EXPECT_TRUE(active(snaps[4], gm_path + "/Guns/Gun1"));
        EXPECT_FALSE(active(snaps[4], gm_path + "/Guns/Gun0"));

        EXPECT_EQ(snaps[5]["time_scale"], 0.0) << "the pause button froze time";
        EXPECT_TRUE(active(snaps[5], "HUD/Panels/PausePanel"));
    }
}

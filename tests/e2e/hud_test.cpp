// The gameplay HUD of the shipped level through the real binary: where its pieces are drawn on
// a 1280 x 720 screen (read from the report's draw list), and how the sniper view is switched
// on each platform, also during a reload's lock-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_world.h"

using dg::test::run_binary;
using nlohmann::json;

namespace {

const std::string kStation = "Helicopter/Player/Main Camera";

/// The report's 2D draw commands of the last frame that show `texture`.
std::vector<json> draws_of(const json& report, const std::string& texture) {
    std::vector<json> out;
    for (const auto& d : report["gui"])
        if (d["texture"].is_string() && d["texture"] == texture) out.push_back(d);
    return out;
}

/// The text commands of the last frame that show `text`.
std::vector<json> texts_of(const json& report, const std::string& text) {
    std::vector<json> out;
    for (const auto& d : report["gui"])
        if (d["kind"] == "text" && d["text"] == text) out.push_back(d);
    return out;
}

void expect_rect(const json& draw, float x, float y, float w, float h) {
    ASSERT_TRUE(draw.contains("rect")) << draw.dump();
    const json& r = draw["rect"];
    EXPECT_NEAR(r[0].get<float>(), x, 0.01f) << draw.dump();
    EXPECT_NEAR(r[1].get<float>(), y, 0.01f) << draw.dump();
    EXPECT_NEAR(r[2].get<float>(), w, 0.01f) << draw.dump();
    EXPECT_NEAR(r[3].get<float>(), h, 0.01f) << draw.dump();
}

}  // namespace

TEST(Hud, TheShippedLevelLaysItsHudOutFromTheScreenSize) {
    auto r = run_binary({"--headless", "--scene", "2", "--level", "1", "--size", "1280x720",
                         "--seconds", "1", "--seed", "3", "--prefs-dir",
                         dg::test::temp_dir("hud_layout")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& j = r.report;
    ASSERT_TRUE(j.is_object());

    struct Piece {
        const char* texture;
        float x, y, w, h;
    };
    // Frame, full fill (negative height: the band above y), header plates, sniper button.
    const Piece pieces[] = {
        {"clockBG", 7, 93, 239, 30},
        {"clockFG", 0.059f * 720, 1.25f * 93, 239 / 1.23f, -0.6f * 30},
        {"hud1", 7, 0.02f * 720, 0.2f * 1280, 0.1f * 720},
        {"hud2", 0.79f * 1280, 0.02f * 720, 0.2f * 1280, 0.1f * 720},
        {"texSnipper", 1280 - 0.15f * 720, 0.5f * 720, 0.128f * 720, 0.128f * 720},
    };
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.texture);
        auto d = draws_of(j, p.texture);
        ASSERT_EQ(d.size(), 1u);
        expect_rect(d[0], p.x, p.y, p.w, p.h);
    }
    // Score and best score, both 0 on a fresh save, in custom style 2 (0.02 x SW = 25 px).
    auto zeros = texts_of(j, "0");
    ASSERT_EQ(zeros.size(), 2u);
    expect_rect(zeros[0], 0.12f * 1280, 0.07f * 720, 144, 144);
    expect_rect(zeros[1], 0.9f * 1280, 0.07f * 720, 144, 144);
    for (const auto& z : zeros) EXPECT_EQ(z["font_size"], 25);
    EXPECT_EQ(texts_of(j, "KILL :0/8").size(), 1u);
    // No scope while the sniper view is off.
    EXPECT_TRUE(draws_of(j, "snipper").empty());
}

TEST(Hud, SniperViewByPlatformAndInput) {
    struct Case {
        const char* platform;
        const char* input;  ///< script lines at 1 s
        bool zoomed;
    };
    const std::string click = "1 click 1218 406\n";  // inside the sniper button
    const std::string right = "1 button right down\n1.05 button right up\n";
    const Case cases[] = {
        {"desktop", click.c_str(), true},  {"mobile", click.c_str(), true},
        {"desktop", right.c_str(), true},  {"editor", right.c_str(), true},
        {"mobile", right.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + ": " + c.input);
        auto r = run_binary({"--headless", "--platform", c.platform, "--scene", "2", "--level", "1",
                             "--seconds", "1.5", "--seed", "3", "--prefs-dir",
                             dg::test::temp_dir("hud_sniper")},
                            std::string(c.input) + "1.3 dump after\n");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const json& j = r.report;
        ASSERT_TRUE(j.is_object());
        EXPECT_EQ(j["statics"]["GameManager.isSnipper"], c.zoomed);
        const json cam = dg::test::snapshot_fields(j["snapshots"][0], kStation, "Camera");
        ASSERT_TRUE(cam.is_object());
        EXPECT_FLOAT_EQ(cam["fieldOfView"].get<float>(), c.zoomed ? 10.0f : 40.0f);
        // Zoomed: the scope over the whole screen and the button again over it; no cross-hair.
        auto scope = draws_of(j, "snipper");
        ASSERT_EQ(scope.size(), c.zoomed ? 1u : 0u);
        if (c.zoomed) expect_rect(scope[0], 0, 0, 1280, 720);
        EXPECT_EQ(draws_of(j, "texSnipper").size(), c.zoomed ? 2u : 1u);
        size_t crosshairs = 0;
        for (const auto& d : j["gui"])
            if (d["texture"].is_string() && d["texture"].get<std::string>().starts_with("crosshair"))
                ++crosshairs;
        EXPECT_EQ(crosshairs, c.zoomed ? 0u : 1u);
    }
}

TEST(Hud, TheSniperButtonDoesNothingDuringTheReloadLockOut) {
    // The reload key at 1.0 s locks the gun until the game clock passes int(1.0 + 4) = 5.
    auto r = run_binary({"--headless", "--platform", "desktop", "--scene", "2", "--level", "1",
                         "--seconds", "6", "--seed", "3", "--prefs-dir",
                         dg::test::temp_dir("hud_lockout")},
                        "1 key r down\n1.1 key r up\n"
                        "2 click 1218 406\n2.2 dump locked\n"
                        "5.2 click 1218 406\n5.4 dump free\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& snaps = r.report["snapshots"];
    ASSERT_EQ(snaps.size(), 2u);
    const json locked = dg::test::snapshot_fields(snaps[0], kStation, "GameManager");
    ASSERT_TRUE(locked.is_object());
    EXPECT_EQ(locked["timeReload"], 5);
    EXPECT_EQ(locked["isSnipper"], false);
    EXPECT_EQ(dg::test::snapshot_fields(snaps[1], kStation, "GameManager")["isSnipper"], true);
}

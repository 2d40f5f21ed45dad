// Debug drawing through the binary: --debug-draw draws colliders and rays over the level
// and says so in the report, F3 turns it on, and the game plays the same with it as without.
#include <gtest/gtest.h>

#include "platform/content/resources.h"
#include "platform/debug/debug_draw.h"
#include "support/test_world.h"

using dg::test::run_binary;

namespace {

/// Pixels within a small distance of `c`.
size_t pixels_like(const dg::Texture& t, dg::Color c) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < t.rgba.size(); i += 4) {
        int dr = int(t.rgba[i]) - int(c.r * 255), dg_ = int(t.rgba[i + 1]) - int(c.g * 255),
            db = int(t.rgba[i + 2]) - int(c.b * 255);
        n += dr * dr + dg_ * dg_ + db * db < 12 * 12;
    }
    return n;
}

}  // namespace

TEST(DebugDraw, TheFlagDrawsCollidersAndRaysAndChangesNothingElse) {
    const std::string dir = dg::test::temp_dir("debug_draw");
    auto run = [&](const std::string& name, std::vector<std::string> extra,
                   const std::string& script = "") {
        std::vector<std::string> args = {"--headless", "--scene", "2", "--level", "2",
                                         "--seconds", "8", "--seed", "4", "--autopilot",
                                         "--prefs-dir", dir + "/" + name,
                                         "--screenshot", dir + "/" + name + ".png"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = run_binary(args, script);
        EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
        return r;
    };
    auto plain = run("plain", {});
    auto drawn = run("drawn", {"--debug-draw"});
    auto pressed = run("pressed", {}, "2 key f3 down\n2.1 key f3 up\n");

    EXPECT_FALSE(plain.report.contains("debugDraw")) << "off by default: not even a section";
    const auto& d = drawn.report["debugDraw"];
    EXPECT_EQ(d["enabled"], true);
    EXPECT_GT(d["colliders"].get<int>(), 20);
    EXPECT_GE(d["rays"].get<int>(), 1) << "at least the aim ray";
    EXPECT_GT(d["lines"].get<int>(), 12 * d["colliders"].get<int>() / 2);
    EXPECT_EQ(d["frames"], 8 * 60);
    EXPECT_EQ(pressed.report["debugDraw"]["enabled"], true);
    EXPECT_EQ(pressed.report["debugDraw"]["frames"], 6 * 60 - 1) << "from the frame after F3";

    // The same match with and without it.
    EXPECT_EQ(drawn.report["statics"], plain.report["statics"]);
    EXPECT_EQ(drawn.report["frames"], plain.report["frames"]);

    // And the lines are in the picture: collider green that the plain picture lacks.
    dg::Texture a, b;
    std::string err;
    ASSERT_TRUE(dg::load_png(dir + "/plain.png", a, err)) << err;
    ASSERT_TRUE(dg::load_png(dir + "/drawn.png", b, err)) << err;
    EXPECT_LT(pixels_like(a, dg::kColliderColor), 50u);
    EXPECT_GT(pixels_like(b, dg::kColliderColor), 2000u);
}

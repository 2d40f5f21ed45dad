// The camp's generated surface textures: sizes and repeats, the same pixels every time,
// seamless edges and a brightness that keeps the surfaces' colours.
#include "game/camp_textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace dg {
namespace {

/// Mean absolute difference (0..255) between column `a` and column `b`, over all channels.
double column_difference(const Texture& t, int a, int b) {
    double sum = 0;
    for (int y = 0; y < t.height; ++y)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(t.rgba[(size_t(y) * t.width + a) * 4 + c]) - int(t.rgba[(size_t(y) * t.width + b) * 4 + c]));
    return sum / (3.0 * t.height);
}

TEST(CampTextures, EachIsDrawnTheSameEveryTimeRepeatsWithoutASeamAndKeepsItsSurfaceColour) {
    struct Case {
        const char* name;
        int w, h;
        float tile;
    } cases[] = {{"camp_sand", 256, 256, 8},    {"camp_tracks", 128, 256, 6}, {"camp_sandbag", 128, 128, 1.2f},
                 {"camp_canvas", 128, 128, 2},  {"camp_wood", 128, 128, 1},   {"camp_metal", 128, 128, 1},
                 {"camp_concrete", 128, 128, 3}, {"camp_camo", 128, 128, 3}};
    Resources res;
    register_camp_textures(res);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Texture* t = res.texture(c.name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.w);
        EXPECT_EQ(t->height, c.h);
        EXPECT_FLOAT_EQ(t->tile, c.tile);
        ASSERT_EQ(t->rgba.size(), size_t(c.w) * c.h * 4);
        EXPECT_EQ(make_camp_texture(c.name).rgba, t->rgba) << "deterministic";

        // across the wrap the picture changes no more than between neighbouring columns
        double inside = 0;
        for (int x = 1; x < t->width; ++x) inside += column_difference(*t, x - 1, x);
        inside /= t->width - 1;
        EXPECT_LT(column_difference(*t, t->width - 1, 0), 3 * inside + 4);

        double mean = 0;
        for (size_t i = 0; i < t->rgba.size(); i += 4) mean += (t->rgba[i] + t->rgba[i + 1] + t->rgba[i + 2]) / 3.0;
        mean /= 255.0 * c.w * c.h;
        EXPECT_GT(mean, 0.6) << "a light multiplier, so the surface keeps its colour";
        EXPECT_LT(mean, 1.0);
    }
    EXPECT_EQ(make_camp_texture("camp_marble").width, 0);
}

}  // namespace
}  // namespace dg

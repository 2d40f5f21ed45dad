#include "gunner/hud_textures.h"

#include <gtest/gtest.h>

using namespace dg;

// The scope: a faint tint over the middle of the lens, darker and darker towards its rim,
// black outside it.
TEST(ScopeOverlay, TintedLensWithAVignette) {
    const Texture t = make_scope_overlay();
    auto alpha = [&](float fx, float fy) {
        const int x = int(fx * float(t.width)), y = int(fy * float(t.height));
        return int(t.rgba[size_t(y * t.width + x) * 4 + 3]);
    };
    // Between the cross lines, a little off the centre.
    const int middle = alpha(0.53f, 0.45f);
    EXPECT_GT(middle, 5);
    EXPECT_LT(middle, 40);
    const float r = 0.46f * float(t.height) / float(t.width);  // lens radius as a share of the width
    const int outer = alpha(0.5f + 0.8f * r * 0.7071f, 0.5f + 0.8f * 0.46f * 0.7071f);
    EXPECT_GT(outer, middle + 40);
    EXPECT_EQ(alpha(0.02f, 0.5f), 255);
    const size_t i = size_t(int(0.45f * float(t.height)) * t.width + int(0.53f * float(t.width))) * 4;
    EXPECT_GT(t.rgba[i + 1], t.rgba[i]);  // green-blue, not neutral grey
}

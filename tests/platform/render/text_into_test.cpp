/*
 * Draws a word into the right half of a zeroed texture and counts bright pixels in each half to
 * catch spill.
 */
#include <gtest/gtest.h>

#include "platform/render/text.h"

using namespace dg;

TEST(RenderTextInto, WordsLandInsideTheirRectangle) {
    TextSystem fonts;
    if (!fonts.ok()) GTEST_SKIP() << fonts.error();
    Texture t;
    t.width = 128;
    t.height = 64;
    t.rgba.assign(size_t(t.width) * t.height * 4, 0);
    draw_text_into(fonts, t, "PLAY", 24, {64, 0, 64, 64}, TextAnchor::MiddleCenter, Color::white());
    int left = 0, right = 0;
    // Only the red byte is compared, which is enough because the text is white.
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            (x < 64 ? left : right) += t.rgba[(size_t(y) * t.width + x) * 4] > 128;
    EXPECT_EQ(left, 0) << "nothing outside the rectangle";
    EXPECT_GT(right, 40) << "the letters are drawn";
}

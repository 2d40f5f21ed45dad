#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/render/text.h"
#include "support/test_world.h"

using namespace dg;

namespace {

/// The lines of a layout: quads grouped by their glyph tops (one entry per line), with the
/// x extent of each line.
struct Extent {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    int lines = 0;
};

Extent extent(const std::vector<GlyphQuad>& quads) {
    Extent e;
    std::vector<float> baselines;
    for (const auto& q : quads) {
        e.left = std::min(e.left, q.x0);
        e.right = std::max(e.right, q.x1);
        e.top = std::min(e.top, q.y0);
        e.bottom = std::max(e.bottom, q.y1);
        baselines.push_back(q.y1);
    }
    // Glyphs of one line end within a few pixels of each other; lines are a line apart.
    std::sort(baselines.begin(), baselines.end());
    float last = -1e9f;
    for (float b : baselines)
        if (b - last > 8) {
            ++e.lines;
            last = b;
        }
    return e;
}

}  // namespace

TEST(TextFit, WrapsAtBlanksNeverInsideAWordAndShrinksWhatCannotFit) {
    TextSystem fonts;
    if (!fonts.ok()) GTEST_SKIP() << fonts.error();
    struct Case {
        const char* text;
        int size;
        Rect rect;
        int lines;
        bool smaller;  ///< drawn below the asked size
    } cases[] = {
        {"RATE US", 40, {0, 0, 120, 200}, 2, false},  // one word a line, each fits
        {"PLAY", 60, {0, 0, 90, 200}, 1, true},       // a word wider than its box: smaller, whole
        {"GUN", 30, {0, 0, 300, 60}, 1, false},       // fits as it is
        {"SOUND", 30, {0, 0, 60, 40}, 1, true},
        {"Eliminate 8 enemies at the base camp.", 24, {0, 0, 200, 40}, 2, true},  // too many lines
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<GlyphQuad> quads;
        ASSERT_TRUE(fonts.layout(c.text, c.size, c.rect, TextAnchor::MiddleCenter, true, quads));
        Extent e = extent(quads);
        EXPECT_EQ(e.lines, c.lines);
        EXPECT_GE(e.left, c.rect.x - 1) << "nothing cut off on the left";
        EXPECT_LE(e.right, c.rect.x + c.rect.width + 1) << "nothing cut off on the right";
        EXPECT_GE(e.top, c.rect.y - 1);
        EXPECT_LE(e.bottom, c.rect.y + c.rect.height + 1);
        EXPECT_EQ(fonts.fitting_size(c.text, c.size, c.rect, true) < c.size, c.smaller);
    }
}

TEST(TextFit, AnUnwrappedLineShrinksToItsBoxWidthOnly) {
    TextSystem fonts;
    if (!fonts.ok()) GTEST_SKIP() << fonts.error();
    EXPECT_EQ(fonts.fitting_size("60.0 FPS", 14, {0, 0, 75, 50}, false), 14);
    EXPECT_LT(fonts.fitting_size("MISSION COMPLETE", 40, {0, 0, 200, 50}, false), 40);
    EXPECT_EQ(fonts.fitting_size("wide text with no bound", 20, {0, 0, 0, 0}, true), 20)
        << "a box of width 0 sets no bound";
}

TEST(TextFont, FallsBackToThePackagedFontWhenFontconfigFindsNone) {
    // An empty configuration: fontconfig knows no font at all. (Fontconfig reads it at its
    // first use, which in this test process is here.)
    std::string dir = dg::test::temp_dir("fonts");
    std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str(), 1);
    TextSystem fonts;
    unsetenv("FONTCONFIG_FILE");
    EXPECT_TRUE(fonts.ok()) << fonts.error();
    EXPECT_EQ(fonts.font_path(), TextSystem::kPackagedFont);
    EXPECT_GT(fonts.text_size("MENU", 20).x, 10.0f) << "the fallback font lays out text";
}

// The per-level table: the shipped facts, the rule for unlisted levels, a content folder's own
// table, and refusal of a malformed one.
#include "core/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

// Pins the built-in table, which applies as no content folder brings its own. The arrays start at
// level 1, hence the index level - 1.
TEST(LevelTable, ShippedLevelsKeepTheirIntroSceneryKillTargetAndBriefing) {
    TestWorld t;
    std::string err;
    ASSERT_TRUE(check_level_table(t.world(), err)) << err;
    const float intro[] = {13, 5, 5, 9, 8, 8, 6, 6, 8, 8};
    const LevelFacts::Scenery scenery[] = {
        LevelFacts::None,   LevelFacts::None, LevelFacts::None,   LevelFacts::Level4,
        LevelFacts::Level5, LevelFacts::Level6, LevelFacts::None, LevelFacts::Level6,
        LevelFacts::None,   LevelFacts::None};
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        LevelFacts f = level_facts(t.world(), level);
        EXPECT_FLOAT_EQ(f.intro, intro[level - 1]);
        EXPECT_EQ(f.scenery, scenery[level - 1]);
        // The target grows by 4 per level, from 8 at level 1 to 44 at level 10, and the briefing
        // must quote the same number.
        EXPECT_EQ(f.killTarget, 4 * level + 4);
        EXPECT_EQ(f.briefing, "Welcome Captain!There Are " + std::to_string(4 * level + 4) +
                                  " Enemy At BaseCamp Eliminate All....");
    }
    // Levels on either side of the table get no intro and an empty briefing, but still a kill
    // target by the same formula: 0 for level -1, 4 for level 0 and 48 for level 11.
    for (int level : {-1, 0, 11, 30}) {
        SCOPED_TRACE(level);
        LevelFacts f = level_facts(t.world(), level);
        EXPECT_EQ(f.intro, 0) << "no intro entry";
        EXPECT_EQ(f.briefing, "");
        EXPECT_EQ(f.killTarget, 4 * level + 4);
    }
}

// Builds options whose content folder holds `text` as levels.json. The stream is a temporary, so
// the file is flushed and closed at the end of that statement, before any World can read it.
WorldOptions with_table(const std::string& text) {
    WorldOptions o = TestWorld::default_options();
    o.content_dir = test::temp_dir("levels");
    std::ofstream(o.content_dir + "/levels.json") << text;
    return o;
}

TEST(LevelTable, AContentFolderTableOverridesTheBuiltInOne) {
    TestWorld t{with_table(R"({"beyondTable": {"killTargetPerLevel": 1, "killTargetBase": 0},
        "levels": [{"level": 1, "intro": 2.5, "introScenery": "level5", "killTarget": 3,
                    "briefing": "Get {killTarget} of them, {killTarget}!"}]})")};
    std::string err;
    ASSERT_TRUE(check_level_table(t.world(), err)) << err;
    LevelFacts f = level_facts(t.world(), 1);
    EXPECT_FLOAT_EQ(f.intro, 2.5f);
    EXPECT_EQ(f.scenery, LevelFacts::Level5);
    EXPECT_EQ(f.killTarget, 3);
    // Each {killTarget} in the text is replaced, not just the first.
    EXPECT_EQ(f.briefing, "Get 3 of them, 3!");
    // Level 2 isn't listed, so the table's own rule applies: 1 * 2 + 0 = 2. The built-in rule
    // would have given 12.
    EXPECT_EQ(level_facts(t.world(), 2).killTarget, 2);
}

/// A valid "looks" entry (fog from 40 to 190), with `key` set to `value` when given.
std::string look_with(const std::string& key = {}, const std::string& value = {}) {
    // Values are raw JSON text and go into the result unquoted, so a caller passes "[0.2, 0.3]"
    // for an array and "30" for a number.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"sunElevation", "20"}, {"sunAzimuth", "90"}, {"sunColor", "[1, 0.6, 0.4]"}, {"sunIntensity", "1.2"},
        {"sunSize", "3"}, {"ambient", "[0.3, 0.3, 0.4]"}, {"skyZenith", "[0.1, 0.2, 0.4]"},
        {"skyHorizon", "[0.9, 0.5, 0.4]"}, {"fogStart", "40"}, {"fogEnd", "190"}, {"shadowStrength", "0.3"}};
    bool found = false;
    // Binds by reference so that the assignment changes the list itself.
    for (auto& [k, v] : keys)
        if (k == key) v = value, found = true;
    // A key that isn't among the known ones is appended, which is how the "moon" case gets an
    // otherwise valid entry with one key too many.
    if (!key.empty() && !found) keys.emplace_back(key, value);
    std::string out;
    // The first entry opens the object and the later ones begin with a comma, giving
    // {"sunElevation": 20, "sunAzimuth": 90 and so on.
    for (auto& [k, v] : keys) out += (out.empty() ? "{\"" : ", \"") + k + "\": " + v;
    return out + "}";
}

TEST(LevelTable, EachShippedLevelHasItsTimeOfDayWithTheSunAboveTheCamp) {
    TestWorld t;
    const char* times[] = {"noon", "afternoon", "dusk", "overcast"};
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        LevelLook look = level_look(t.world(), level);
        EXPECT_EQ(look.time, times[level - 1]);
        // The direction is the way the light travels, so y is negative when the sun is up. Its
        // size is the sine of the elevation, so -0.2 asks for a little over 11.5 degrees.
        EXPECT_LT(look.light_direction().y, -0.2f) << "the sun stands high enough to cast shadows";
        EXPECT_GT(look.fogEnd, look.fogStart);
    }
    EXPECT_LT(level_look(t.world(), 3).sunElevation, level_look(t.world(), 1).sunElevation)
        << "dusk has the lower sun";
    EXPECT_EQ(level_look(t.world(), 25).time, "noon") << "beyond the table";
}

TEST(LevelTable, ALooksEntryGivesTheLevelItsSunSkyFogAndShadow) {
    // Only level 1 names a look. Level 2 and the rule for unlisted levels leave it out, to show
    // that neither picks up "dusk" by itself.
    TestWorld t{with_table(R"({"beyondTable": {"killTargetPerLevel": 1, "killTargetBase": 0},
        "looks": {"dusk": )" + look_with() + R"(},
        "levels": [{"level": 1, "intro": 2, "killTarget": 3, "briefing": "b", "look": "dusk"},
                   {"level": 2, "intro": 2, "killTarget": 3, "briefing": "b"}]})")};
    std::string err;
    ASSERT_TRUE(check_level_table(t.world(), err)) << err;
    LevelLook look = level_look(t.world(), 1);
    EXPECT_EQ(look.time, "dusk");
    // The table gives three numbers per colour; the alpha of 1 is filled in on reading.
    EXPECT_EQ(look.sunColor, (Color{1, 0.6f, 0.4f, 1}));
    EXPECT_EQ(look.skyHorizon, (Color{0.9f, 0.5f, 0.4f, 1}));
    EXPECT_FLOAT_EQ(look.sunIntensity, 1.2f);
    EXPECT_FLOAT_EQ(look.fogStart, 40);
    EXPECT_FLOAT_EQ(look.shadowStrength, 0.3f);
    // 20 degrees up in the east (+x): the light travels west and down
    Vec3 d = look.light_direction();
    // An azimuth of 90 puts the sun on +x, so the light runs towards -x. At 20 degrees the
    // direction is about (-0.94, -0.34, 0).
    EXPECT_NEAR(d.x, -std::cos(20 * kDeg2Rad), 1e-5f);
    EXPECT_NEAR(d.y, -std::sin(20 * kDeg2Rad), 1e-5f);
    EXPECT_NEAR(d.z, 0, 1e-5f);
    // An empty time marks a level that has no look of its own.
    EXPECT_EQ(level_look(t.world(), 2).time, "") << "a level without a look";
    EXPECT_EQ(level_look(t.world(), 5).time, "") << "nor one beyond a table without one";
}

TEST(LevelTable, AMalformedTableIsRefusedWithOneLine) {
    // A valid part shared by the cases, so that each table breaks just the rule its row is about.
    const std::string rule = R"("beyondTable": {"killTargetPerLevel": 4, "killTargetBase": 4})";
    const std::string ok_level = R"({"level": 1, "intro": 5, "killTarget": 8, "briefing": "b"})";
    struct Case {
        // `says` is a fragment to be found in the message. It names the place of the error, such
        // as levels[0].intro, with entries counted from 0 while levels start at 1.
        std::string text, says;
    } cases[] = {
        {"[1, 2", "invalid JSON"},
        {"{" + rule + "}", "\"levels\" must be an array"},
        {R"({"levels": [], "beyondTable": {"killTargetPerLevel": 4}})", "beyondTable.killTargetBase"},
        {"{" + rule + R"(, "levels": [], "extra": 1})", "unknown key \"extra\""},
        {"{" + rule + R"(, "levels": [{"level": 2, "intro": 5, "killTarget": 8, "briefing": "b"}]})",
         "levels[0].level must be 1"},
        {"{" + rule + R"(, "levels": [{"level": 1, "intro": 0, "killTarget": 8, "briefing": "b"}]})",
         "levels[0].intro"},
        {"{" + rule + R"(, "levels": [{"level": 1, "intro": 5, "killTarget": 2.5, "briefing": "b"}]})",
         "levels[0].killTarget"},
        {"{" + rule + R"(, "levels": [{"level": 1, "intro": 5, "killTarget": 8, "briefing": "b",
                          "introScenery": "level9"}]})", "levels[0].introScenery"},
        {"{" + rule + ", \"levels\": [" + ok_level + R"(, {"level": 2, "intor": 5}]})",
         "levels[1]: unknown key \"intor\""},
        {"{" + rule + R"(, "levels": [{"level": 1, "intro": 5, "killTarget": 8, "briefing": "b", "look": "dawn"}]})",
         "levels[0].look \"dawn\" is not one of \"looks\""},
        {"{" + rule + R"(, "levels": [], "looks": {"dusk": )" + look_with("fogEnd", "30") + "}}",
         "looks.dusk.fogEnd must lie beyond fogStart"},
        {"{" + rule + R"(, "levels": [], "looks": {"dusk": )" + look_with("skyZenith", "[0.2, 0.3]") + "}}",
         "looks.dusk.skyZenith must be [r, g, b]"},
        {"{" + rule + R"(, "levels": [], "looks": {"dusk": )" + look_with("sunElevation", "95") + "}}",
         "looks.dusk.sunElevation must be a number from 0 to 90"},
        {"{" + rule + R"(, "levels": [], "looks": {"dusk": )" + look_with("moon", "1") + "}}",
         "looks.dusk: unknown key \"moon\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The world must come up even with a malformed table; the refusal is reported by
        // check_level_table().
        TestWorld t{with_table(c.text)};
        std::string err;
        EXPECT_FALSE(check_level_table(t.world(), err));
        // The message has to name the file as well as the place in it.
        EXPECT_NE(err.find("levels.json"), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos);
        // A table is taken whole or not at all. In the "intor" case level 1 is valid with an intro
        // of 5, yet it reads as 0 because level 2 is bad.
        EXPECT_EQ(level_facts(t.world(), 1).intro, 0) << "a refused table gives no facts";
    }
}

}  // namespace
}  // namespace dg

// The per-level table: the shipped facts, the rule for unlisted levels, a content folder's own
// table, and refusal of a malformed one.
#include "core/levels.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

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
        EXPECT_EQ(f.killTarget, 4 * level + 4);
        EXPECT_EQ(f.briefing, "Welcome Captain!There Are " + std::to_string(4 * level + 4) +
                                  " Enemy At BaseCamp Eliminate All....");
    }
    for (int level : {-1, 0, 11, 30}) {
        SCOPED_TRACE(level);
        LevelFacts f = level_facts(t.world(), level);
        EXPECT_EQ(f.intro, 0) << "no intro entry";
        EXPECT_EQ(f.briefing, "");
        EXPECT_EQ(f.killTarget, 4 * level + 4);
    }
}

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
    EXPECT_EQ(f.briefing, "Get 3 of them, 3!");
    EXPECT_EQ(level_facts(t.world(), 2).killTarget, 2);
}

TEST(LevelTable, AMalformedTableIsRefusedWithOneLine) {
    const std::string rule = R"("beyondTable": {"killTargetPerLevel": 4, "killTargetBase": 4})";
    const std::string ok_level = R"({"level": 1, "intro": 5, "killTarget": 8, "briefing": "b"})";
    struct Case {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestWorld t{with_table(c.text)};
        std::string err;
        EXPECT_FALSE(check_level_table(t.world(), err));
        EXPECT_NE(err.find("levels.json"), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos);
        EXPECT_EQ(level_facts(t.world(), 1).intro, 0) << "a refused table gives no facts";
    }
}

}  // namespace
}  // namespace dg

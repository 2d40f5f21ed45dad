#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/prefs/prefs.h"
#include "support/test_world.h"

using namespace dg;
namespace fs = std::filesystem;

TEST(Prefs, ValuesSurviveAReopenAndAbsentKeysReadDefaults) {
    std::string dir = dg::test::temp_dir("prefs");
    {
        Prefs p;
        ASSERT_TRUE(p.open(dir + "/prefs.json"));
        EXPECT_EQ(p.get_int("bestScore"), 0);
        EXPECT_EQ(p.get_string("MusicOn"), "");
        EXPECT_FALSE(p.has_key("Sound"));
        p.set_int("bestScore", 120);
        p.set_string("MusicOn", "False");
        ASSERT_TRUE(p.flush());
    }
    Prefs q;
    ASSERT_TRUE(q.open(dir + "/prefs.json"));
    EXPECT_EQ(q.get_int("bestScore"), 120);
    EXPECT_EQ(q.get_string("MusicOn"), "False");
    EXPECT_TRUE(q.has_key("MusicOn"));
    EXPECT_FALSE(fs::exists(dir + "/prefs.json.tmp")) << "the temporary file is renamed away";
}

TEST(Prefs, CorruptFileIsKeptAsideAndDefaultsUsed) {
    std::string dir = dg::test::temp_dir("prefs");
    for (const char* bad : {"{not json", "[1,2]", "{\"bestScore\": [1]}", "{\"a\": 1.5}", ""}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir + "/prefs.json") << bad;
        Prefs p;
        EXPECT_FALSE(p.open(dir + "/prefs.json")) << bad;
        EXPECT_NE(p.notice().find("kept it as"), std::string::npos) << p.notice();
        EXPECT_EQ(p.get_int("bestScore"), 0);
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir))
            aside += e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
        EXPECT_EQ(aside, 1) << "the bad file is kept, not overwritten";
        p.set_int("bestScore", 1);
        EXPECT_TRUE(p.flush());
    }
}

TEST(Prefs, WorldWritesChangesAtTheEndOfTheFrame) {
    std::string dir = dg::test::temp_dir("prefs");
    dg::test::TestWorld t;
    ASSERT_TRUE(t->prefs().open(dir + "/p.json"));
    t->prefs().set_int("unlockedLevels", 2);
    EXPECT_FALSE(fs::exists(dir + "/p.json"));
    t.step();
    Prefs q;
    ASSERT_TRUE(q.open(dir + "/p.json"));
    EXPECT_EQ(q.get_int("unlockedLevels"), 2);
}

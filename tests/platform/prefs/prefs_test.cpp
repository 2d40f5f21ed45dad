/*
 * Exercises the preference store through real files in a temporary directory: values are set in
 * one Prefs, written by flush() or by a world step, then read back through a second Prefs, so only
 * what reached the disk can satisfy the checks. The damaged-file cases write raw JSON first and
 * look at open()'s result, the notice() and load_problem() texts and the files left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/prefs/prefs.h"
#include "support/test_world.h"

using namespace dg;
namespace fs = std::filesystem;

TEST(Prefs, ValuesSurviveAReopenAndAbsentKeysReadDefaults) {
    std::string dir = dg::test::temp_dir("prefs") + "/new";  // made by the first write
    {
        Prefs p;
        ASSERT_TRUE(p.open(dir + "/prefs.json"));
        EXPECT_EQ(p.get_int("bestScore"), 0);
        EXPECT_EQ(p.get_string("MusicOn"), "");
        EXPECT_FALSE(p.has_key("Sound"));
        p.set_int("bestScore", 120);
        p.set_string("MusicOn", "False");
        // Asserted inside the scope, so a failed write stops the test here and not at the reopen.
        ASSERT_TRUE(p.flush());
    }
    Prefs q;
    ASSERT_TRUE(q.open(dir + "/prefs.json"));
    EXPECT_EQ(q.get_int("bestScore"), 120);
    EXPECT_EQ(q.get_string("MusicOn"), "False");
    EXPECT_TRUE(q.has_key("MusicOn"));
    EXPECT_FALSE(fs::exists(dir + "/prefs.json.tmp")) << "the temporary file is renamed away";
    // Saves are the player's own.
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    // Masking with perms::all (0777) leaves set-id and sticky bits out of the comparison; the file
    // must be exactly 0600.
    EXPECT_EQ(fs::status(dir + "/prefs.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Prefs, CorruptFileIsKeptAsideAndDefaultsUsed) {
    std::string dir = dg::test::temp_dir("prefs");
    // In turn: broken syntax, an array as root, an empty file, a number beyond double's range
    // (about 1.8e308), and bytes that are not UTF-8.
    for (const char* bad : {"{not json", "[1,2]", "", "{\"bestScore\": 1e999}", "\xff\xfe"}) {
        SCOPED_TRACE(bad);
        // Clears the file kept aside by the previous round, which would otherwise trip the
        // one-file check below.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before open() reads them.
        std::ofstream(dir + "/prefs.json") << bad;
        Prefs p;
        EXPECT_FALSE(p.open(dir + "/prefs.json"));
        EXPECT_NE(p.notice().find("is corrupt"), std::string::npos) << p.notice();
        EXPECT_NE(p.notice().find("kept it as"), std::string::npos) << p.notice();
        EXPECT_EQ(p.get_int("bestScore"), 0);
        std::string aside;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) {
                EXPECT_TRUE(aside.empty()) << "one file kept aside";
                aside = e.path().string();
            }
        ASSERT_FALSE(aside.empty()) << "the bad file is kept, not overwritten";
        EXPECT_NE(p.load_problem().find(aside), std::string::npos)
            << "the player is told which file holds the old progress: " << p.load_problem();
        // A failed open() must still leave the store writable.
        p.set_int("bestScore", 1);
        EXPECT_TRUE(p.flush());
    }
}

TEST(Prefs, AWrongTypedValueIsDroppedAloneAndNamed) {
    std::string dir = dg::test::temp_dir("prefs");
    std::ofstream(dir + "/prefs.json")
        << R"({"bestScore": 120, "unlockedLevels": [1], "Sound": 1.5, "MusicOn": "True", "money": 9999999999})";
    Prefs p;
    // False here means something was dropped, not that nothing loaded: bestScore and MusicOn
    // remain readable.
    EXPECT_FALSE(p.open(dir + "/prefs.json"));
    EXPECT_EQ(p.get_int("bestScore"), 120);
    EXPECT_EQ(p.get_string("MusicOn"), "True");
    EXPECT_FALSE(p.has_key("unlockedLevels"));
    // 9999999999 exceeds a 32-bit int's maximum of 2147483647, hence the range remark.
    for (const char* key : {"\"unlockedLevels\"", "\"Sound\"", "\"money\" (out of range)"})
        EXPECT_NE(p.notice().find(key), std::string::npos) << p.notice();
    EXPECT_EQ(p.notice().find("bestScore"), std::string::npos) << p.notice();
    EXPECT_TRUE(p.load_problem().empty()) << "the progress itself was read";
    EXPECT_TRUE(fs::exists(dir + "/prefs.json"));
}

TEST(Prefs, WorldWritesChangesAtTheEndOfTheFrame) {
    std::string dir = dg::test::temp_dir("prefs");
    dg::test::TestWorld t;
    ASSERT_TRUE(t->prefs().open(dir + "/p.json"));
    t->prefs().set_int("unlockedLevels", 2);
    // set_int() alone touches no file; the step below does the writing, without an explicit
    // flush().
    EXPECT_FALSE(fs::exists(dir + "/p.json"));
    t.step();
    Prefs q;
    ASSERT_TRUE(q.open(dir + "/p.json"));
    EXPECT_EQ(q.get_int("unlockedLevels"), 2);
}

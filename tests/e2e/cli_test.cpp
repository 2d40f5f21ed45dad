// End-to-end runs of the real binary, headless, reading its report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/test_world.h"

using dg::test::run_binary;

// The fixture content keeps the run apart from the shipped scenes. A run of 2 s must give exactly
// 120 frames, so time advances in steps of 1/60 s and the counts below can be compared exactly.
TEST(Cli, HeadlessRunWritesTheReport) {
    std::string content = std::string(DG_SOURCE_DIR) + "/tests/e2e/fixtures/cli";
    auto r = run_binary({"--headless", "--content", content, "--seconds", "2", "--seed", "7"},
                        "0.5 dump early\n1 key escape down\n1.5 dump late\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto& j = r.report;
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["frames"], 120);
    EXPECT_NEAR(j["real_seconds"].get<double>(), 2.0, 1e-6);
    EXPECT_NEAR(j["game_clock"].get<double>(), 2.0, 1e-6);
    EXPECT_EQ(j["scene"], 0);
    for (const char* k : {"log", "adverts", "sounds", "snapshots"}) EXPECT_TRUE(j[k].is_array()) << k;
    EXPECT_TRUE(j["prefs"].is_object());
    EXPECT_EQ(j["statics"]["GameManager.MAX_HEALTH"], 1000.0);
    // Exactly two dumps, in script order. This has to be an ASSERT, because the lines below index
    // 0 and 1 and a const json array does not check its bounds.
    ASSERT_EQ(j["snapshots"].size(), 2u);
    EXPECT_EQ(j["snapshots"][0]["label"], "early");
    // At 60 frames per second the first 0.5 s fill 30 frames, and the dump lands on the next one,
    // 31.
    EXPECT_EQ(j["snapshots"][0]["frame"], 31);
    bool smoke_early = false, smoke_late = false;
    for (auto& o : j["snapshots"][0]["objects"]) smoke_early |= o["path"] == "Camp/Smoke";
    for (auto& o : j["snapshots"][1]["objects"]) smoke_late |= o["path"] == "Camp/Smoke";
    EXPECT_TRUE(smoke_early);
    EXPECT_FALSE(smoke_late) << "the smoke's AutoDestroy of 1.5 s removed it";
    EXPECT_FALSE(j.contains("profile")) << "only with --profile";
}

TEST(Cli, ProfilePutsMillisecondsPerPhaseAndSystemIntoTheReport) {
    std::string content = std::string(DG_SOURCE_DIR) + "/tests/e2e/fixtures/cli";
    auto r = run_binary({"--headless", "--content", content, "--seconds", "1", "--profile"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto& p = r.report["profile"];
    EXPECT_EQ(p["frames"], 60);
    for (const char* zone : {"updates", "physics", "gui", "end of frame"}) {
        // Asserted before the zone is indexed, since reading a missing key from a const json
        // object is not allowed.
        ASSERT_TRUE(p["zones"].contains(zone)) << zone;
        // Timings vary from machine to machine, so only the sign is checked.
        EXPECT_GE(p["zones"][zone]["ms"].get<double>(), 0.0) << zone;
    }
}

TEST(Cli, BadInputGivesOneLineAndStatus2) {
    std::string dir = dg::test::temp_dir("content");
    std::filesystem::create_directories(dir + "/scenes");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the binary starts. Its folder must exist by then, because ofstream creates none.
    std::ofstream(dir + "/scenes/order.json") << R"({"scenes": ["bad.json"]})";
    std::ofstream(dir + "/scenes/bad.json") << R"({"objects": [{"name": "A", "components": [{"type": "rotate", "speed": 3}]}]})";
    std::string tables = dg::test::temp_dir("levels");
    std::filesystem::create_directories(tables + "/scenes");
    std::ofstream(tables + "/scenes/order.json") << R"({"scenes": ["empty.json"]})";
    std::ofstream(tables + "/scenes/empty.json") << R"({"objects": []})";
    // The scene order and the empty scene are valid here, which leaves the absent "beyondTable" as
    // the only thing to complain about.
    std::ofstream(tables + "/levels.json") << R"({"levels": []})";
    // An empty message marks the script case, whose error is matched only in part. The other
    // messages are compared whole, so they change with the wording, and the one for scene 9 also
    // changes with the number of scenes in the default order.
    struct Case {
        std::vector<std::string> args;
        std::string script;
        std::string message;
    } cases[] = {
        {{"--headless", "--content", tables}, "",
         "doorgunner: " + tables + "/levels.json: \"beyondTable\" must be an object\n"},
        {{"--headless", "--content", dir}, "",
         "doorgunner: " + dir + "/scenes/bad.json: object A, component rotate, field speed: unknown field\n"},
        {{"--headless", "--scene", "1"}, "0 key\n", ""},
        {{"--headless", "--bogus"}, "", "doorgunner: unknown option \"--bogus\" (see --help)\n"},
        {{"--headless", "--scene", "9"}, "", "doorgunner: scene 9 does not exist (the scene order lists 4)\n"},
        {{"--headless", "--size", "12"}, "", "doorgunner: --size needs WxH in pixels, got \"12\"\n"},
    };
    for (const auto& c : cases) {
        auto r = run_binary(c.args, c.script, false);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        if (!c.message.empty()) EXPECT_EQ(r.err, c.message);
        else EXPECT_NE(r.err.find("script.txt:1: expected \"key <name> down|up\""), std::string::npos) << r.err;
    }
}

TEST(Cli, PreferencesPersistAcrossRunsAndCorruptFileIsKeptAside) {
    std::string dir = dg::test::temp_dir("prefs");
    // Cut-off JSON stands in for a damaged save. The run must still end with status 0, note the
    // damage in the log and keep the old file under a new name.
    std::ofstream(dir + "/prefs.json") << "{broken";
    auto r = run_binary({"--headless", "--seconds", "0.1", "--prefs-dir", dir});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    bool noted = false;
    for (auto& l : r.report["log"]) noted |= l.get<std::string>().find("is corrupt") != std::string::npos;
    EXPECT_TRUE(noted);
    // Counts the names that start with the prefix, as rfind from position 0 can match only there.
    // Exactly one is expected: the damaged file is neither dropped nor copied twice.
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(dir))
        aside += e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
    EXPECT_EQ(aside, 1);
}

TEST(Cli, VersionPrintsTheVersionAndExits) {
    auto r = run_binary({"--version"}, "", false);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("doorgunner ", 0), 0u) << r.out;
    // The bare name, a space and a newline make 12 characters, so a longer output proves that some
    // version text is printed without fixing which.
    EXPECT_GT(r.out.size(), std::string("doorgunner \n").size());
    EXPECT_EQ(r.err, "");
}

TEST(Cli, TheMenuNamesTheKeptFileWhenProgressWasResetOrCouldNotBeRead) {
    // Reads the notice from the first snapshot, so the script must dump at least once. The
    // fallback text is not empty, which makes a menu that never loaded fail the "good save" case
    // too.
    auto notice = [](const nlohmann::json& report) {
        for (const auto& o : report["snapshots"][0]["objects"])
            for (const auto& c : o["components"])
                if (c["type"] == "MainMenu") return c["fields"]["saveNotice"].get<std::string>();
        return std::string("no MainMenu");
    };
    // Each case prepares the preferences folder before the start. The last one puts a folder where
    // the file belongs, so the path exists but cannot be read as a file.
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string expected;  ///< part of the notice, "" for none
    } cases[] = {
        {"a good save", [](const std::string& d) { std::ofstream(d + "/prefs.json") << R"({"bestScore": 90})"; }, ""},
        {"a corrupt save", [](const std::string& d) { std::ofstream(d + "/prefs.json") << "{broken"; },
         "was reset: the damaged file is kept as "},
        {"a save that cannot be read",
         [](const std::string& d) { std::filesystem::create_directories(d + "/prefs.json"); },
         "could not be read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = dg::test::temp_dir("notice");
        c.make(dir);
        auto r = run_binary({"--headless", "--scene", "1", "--seconds", "0.5", "--prefs-dir", dir}, "0.2 dump menu\n");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string shown = notice(r.report);
        if (c.expected.empty()) {
            EXPECT_EQ(shown, "");
            continue;
        }
        EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
        // One check serves both failures: the name of a file set aside, prefs.json.corrupt-...,
        // still begins with this path, and an unreadable save stays where it is.
        EXPECT_NE(shown.find(dir + "/prefs.json"), std::string::npos) << "names the kept file: " << shown;
    }
}

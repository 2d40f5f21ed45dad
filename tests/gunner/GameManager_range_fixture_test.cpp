// The range fixture (content/fixtures/gunner_range.json) as a player would watch it: four
// soldiers stand in a file under the cross-hair of the gun camera, a metal wall behind them.
// The gun fires by itself, each soldier falls and is removed, the score climbs by ten per
// soldier, the magazine runs dry and reloads, and the ray ends on the wall.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/MatchState.h"
#include "platform/audio/audio.h"
#include "platform/content/loader.h"
#include "platform/gui/ui.h"
#include "support/test_world.h"

namespace dg {
namespace {

std::string fixture_text() {
    std::string text, err;
    EXPECT_TRUE(read_text_file(test::content_dir() + "/fixtures/gunner_range.json", text, err))
        << err;
    return text;
}

TEST(GameManagerRangeFixture, SoldiersFallOneByOneWhileTheMagazineCycles) {
    test::TestWorld t;
    match(t.world()).Levelselected = 1;
    ASSERT_EQ(t.try_load(fixture_text()), "");
    const char* soldiers[] = {"Troops/Soldier1", "Troops/Soldier2", "Troops/Soldier3",
                              "Troops/Soldier4"};
    ObjectRef refs[4];
    for (int i = 0; i < 4; ++i) refs[i] = t.path(soldiers[i]);

    std::vector<int> scores;  // each new score, in order
    int lowest_burst = 30, removed = 0;
    bool refilled = false;
    for (int frame = 0; frame < 60 * 9; ++frame) {
        t.step(1);
        nlohmann::json f = t.fields("Helicopter/Player/Main Camera", "GameManager");
        int score = f["score"], burst = f["playerGunBurst"];
        if (scores.empty() || scores.back() != score) scores.push_back(score);
        if (burst < lowest_burst) lowest_burst = burst;
        if (lowest_burst <= 1 && burst == 30) refilled = true;
        int gone = 0;
        for (auto& r : refs) gone += !r;
        // Soldiers leave front to back: the one nearest the gun first.
        for (int i = 0; i < gone; ++i) EXPECT_FALSE(refs[i]) << "frame " << frame;
        removed = gone;
    }
    EXPECT_EQ(scores, (std::vector<int>{10, 20, 30, 40}))
        << "the first soldier falls in the first frame";
    EXPECT_EQ(removed, 4);
    EXPECT_LE(lowest_burst, 1);
    EXPECT_TRUE(refilled) << "the magazine ran dry and was refilled";
    nlohmann::json f = t.fields("Helicopter/Player/Main Camera", "GameManager");
    EXPECT_EQ(f["targetPointer"], "crosshair_metal") << "the ray ends on the wall";
    EXPECT_EQ(t.path("HUD/KillText")->get_component<Text>()->text, "KILL :4/8");
    EXPECT_EQ(t->prefs().get_int("bestScore"), 40);
    const AudioLog& log = t->system<AudioSystem>()->play_log();
    EXPECT_GE(log.count("shell"), 30u);
    EXPECT_EQ(log.count("reload"), 1u);
    EXPECT_FALSE(match(t.world()).gamewin) << "level 1 needs 80 points";
}

TEST(GameManagerRangeFixture, TheRealBinaryPlaysTheRange) {
    // A content folder holding only the fixture as scene 0; pictures and sounds come from
    // the generators, as in every run.
    namespace fs = std::filesystem;
    std::string dir = test::temp_dir("content");
    fs::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/range.json") << fixture_text();
    std::ofstream(dir + "/scenes/order.json") << R"({"scenes": ["range.json"]})";
    test::BinaryRun run = test::run_binary(
        {"--headless", "--content", dir, "--scene", "0", "--level", "1", "--seconds", "8"},
        "0.5 dump early\n7.9 dump late\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    ASSERT_TRUE(run.report.is_object()) << run.err;
    auto manager_fields = [&](const nlohmann::json& snap) -> nlohmann::json {
        for (auto& o : snap["objects"])
            if (o["path"] == "Helicopter/Player/Main Camera")
                for (auto& c : o["components"])
                    if (c["type"] == "GameManager") return c["fields"];
        return nullptr;
    };
    auto soldiers_left = [&](const nlohmann::json& snap) {
        int n = 0;
        for (auto& o : snap["objects"]) n += o["tag"] == "Enemy2";
        return n;
    };
    const auto& snaps = run.report["snapshots"];
    ASSERT_EQ(snaps.size(), 2u);
    nlohmann::json early = manager_fields(snaps[0]), late = manager_fields(snaps[1]);
    ASSERT_TRUE(early.is_object());
    ASSERT_TRUE(late.is_object());
    EXPECT_EQ(early["score"], 10);
    EXPECT_LT(early["playerGunBurst"].get<int>(), 30);
    EXPECT_EQ(late["score"], 40);
    EXPECT_EQ(soldiers_left(snaps[0]), 4);
    EXPECT_EQ(soldiers_left(snaps[1]), 0);
    EXPECT_EQ(run.report["prefs"]["bestScore"], 40);
    int shells = 0;
    for (auto& s : run.report["sounds"]) shells += s["clip"] == "shell";
    EXPECT_GE(shells, 30);
}

}  // namespace
}  // namespace dg

// Whole-game flows with the real binary headless: a level paused and resumed on the way to a
// win, and the journey from the splash through a won level back to level selection.
#include <gtest/gtest.h>

#include <string>

#include "support/test_world.h"

using dg::test::run_binary;
using nlohmann::json;

namespace {

// The first object at this path, or null. The pointer refers into the snapshot, so it is good only
// while the report lives.
const json* object_in(const json& snap, const std::string& path) {
    for (const auto& o : snap["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// An object that is not in the snapshot counts as inactive, so false covers both "switched off"
// and "not there".
bool active(const json& snap, const std::string& path) {
    const json* o = object_in(snap, path);
    return o && (*o)["active"].get<bool>();
}

// Null when either the object or the component is absent, so callers assert on the pointer before
// they read its fields.
const json* component(const json& snap, const std::string& path, const std::string& type) {
    if (const json* o = object_in(snap, path))
        for (const auto& c : (*o)["components"])
            if (c["type"] == type) return &c;
    return nullptr;
}

const json& snapshot(const json& report, const std::string& label) {
    for (const auto& s : report["snapshots"])
        if (s["label"] == label) return s;
    // Static because the function returns a reference, which must outlive the call. An unknown
    // label thus yields an empty object that callers can detect with empty().
    static const json none = json::object();
    return none;
}

}  // namespace

TEST(Flow, PauseAndResumeOnTheWayToAWin) {
    // The script's clock must run on while the game is paused: with time_scale at 0 from second
    // 20, the escape at 25 could otherwise never arrive to resume it. The fixed seed keeps the
    // autopilot's match repeatable.
    auto r = run_binary({"--headless", "--autopilot", "--scene", "2", "--level", "1", "--seconds", "100",
                         "--seed", "21", "--prefs-dir", dg::test::temp_dir("prefs")},
                        "10 dump intro\n"
                        "16 dump briefing\n"
                        "20 key escape down\n20.1 key escape up\n"
                        "22 dump paused\n"
                        "25 key escape down\n25.1 key escape up\n"
                        "26 dump resumed\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& j = r.report;
    ASSERT_TRUE(j.is_object());

    const json& intro = snapshot(j, "intro");
    ASSERT_FALSE(intro.empty());
    EXPECT_FALSE(active(intro, "HUD/Controls/FireButton")) << "no heads-up buttons during the intro";

    const json& briefing = snapshot(j, "briefing");
    const json* text = component(briefing, "HUD/BriefingBar/Briefing_L1", "Text");
    ASSERT_NE(text, nullptr);
    std::string typed = (*text)["fields"]["text"];
    // The text is typed out bit by bit, so at 16 s it may be any leading part of the sentence:
    // "Welcome Capt" passes, "Captain" does not. An empty text would pass as well, hence the
    // length check that follows.
    EXPECT_EQ(std::string("Welcome Captain!There Are 8 Enemy At BaseCamp Eliminate All....").rfind(typed, 0), 0u)
        << "typed so far: " << typed;
    EXPECT_GT(typed.size(), 10u);

    const json& paused = snapshot(j, "paused");
    EXPECT_EQ(paused["time_scale"], 0.0);
    EXPECT_TRUE(active(paused, "HUD/Panels/PausePanel"));
    const json& resumed = snapshot(j, "resumed");
    EXPECT_EQ(resumed["time_scale"], 1.0);
    EXPECT_FALSE(active(resumed, "HUD/Panels/PausePanel"));

    // Counts every advert but the banners over the whole run, so the win at the end must not add a
    // second one.
    int interstitials = 0;
    for (const auto& a : j["adverts"]) interstitials += a["kind"] != "smart_banner";
    EXPECT_EQ(interstitials, 1) << "the pause panel asks for one advert";

    // The autopilot went on to win: the panel is up, the next level is unlocked, time stopped.
    EXPECT_EQ(j["statics"]["GameInner.gamewin"], true);
    // Read from the end of the run rather than from a dump, so this is the stop caused by the win
    // and not the pause at 20 s.
    EXPECT_EQ(j["time_scale"], 0.0);
    EXPECT_EQ(j["prefs"]["unlockedLevels"], 1);
    bool win_panel = false;
    for (const auto& p : j["ui"]["panels"]) win_panel |= p.get<std::string>().find("GameWinPanel") != std::string::npos;
    EXPECT_TRUE(win_panel);
}

// With no scene given, the run starts at the splash. The dump at 70 s must come after the win and
// before the click at 72 s, which leaves the level; a slower match needs all the later times
// moved.
TEST(Flow, FromTheSplashThroughAWonLevelBackToLevelSelection) {
    // Menu points as content/scenes/menu.json and level.json place them (GUI, top-left).
    auto r = run_binary({"--headless", "--autopilot", "--seconds", "76", "--seed", "8",
                         "--prefs-dir", dg::test::temp_dir("prefs")},
                        "5.6 click 330 258\n"   // play
                        "6.0 click 205 350\n"   // mission 1
                        "70 dump won\n"
                        "72 click 640 370\n"    // NEXT LEVEL on the win panel
                        "75 dump menu\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const json& j = r.report;
    ASSERT_TRUE(j.is_object());
    const json& won = snapshot(j, "won");
    ASSERT_FALSE(won.empty());
    EXPECT_TRUE(active(won, "HUD/Panels/GameWinPanel")) << "level 1 was won by then";
    EXPECT_EQ(j["scene"], 1);
    EXPECT_EQ(j["prefs"]["unlockedLevels"], 1);
    const json& menu = snapshot(j, "menu");
    EXPECT_TRUE(active(menu, "UI/Levels")) << "the menu opens on level selection";
    // With unlockedLevels at 1, card 2 can be pressed while card 3 stays locked, so one win opens
    // exactly one further level.
    const json* card2 = component(menu, "UI/Levels/Level2", "Button");
    ASSERT_NE(card2, nullptr);
    EXPECT_EQ((*card2)["fields"]["interactable"], true) << "level 2 is unlocked";
    const json* card3 = component(menu, "UI/Levels/Level3", "Button");
    ASSERT_NE(card3, nullptr);
    EXPECT_EQ((*card3)["fields"]["interactable"], false);
}

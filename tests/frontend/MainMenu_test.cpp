// The main menu: panels, level buttons, sound switch, back key and the way back from a level.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/MatchState.h"
#include "frontend/MenuFixture.h"
#include "level/LevelFixture.h"
#include "platform/audio/audio.h"
#include "platform/gui/ui.h"
#include "platform/services/adverts.h"
#include "platform/services/browser.h"
#include "platform/services/quit.h"

namespace dg {
namespace {

using test::press_escape;
using test::shown;
using test::tap;
using test::TestWorld;

// Starts a world on the menu scene and finds its buttons, markers and pictures for the tests.
// Level indices count from 0 here, while the scene's objects are named from Level1.
struct MenuScene {
    TestWorld t{test::content_with(test::menu_scene_json())};
    explicit MenuScene(const std::function<void(Prefs&)>& prefs = nullptr) {
        // Stored preferences have to be in place before the scene loads, because the menu takes
        // its sound state and its open levels from them when it is created.
        if (prefs) prefs(t->prefs());
        t.load_scene(1);
        t.step();
    }
    Button& level_button(int i) {
        return *t.path("UI/Levels/Level" + std::to_string(i + 1))->get_component<Button>();
    }
    SceneObject& marker(int i) {
        return *t.path("UI/Levels/Level" + std::to_string(i + 1) + "/Marker");
    }
    /// Marker shown = its image and its button enabled; hidden = both disabled.
    std::string marker_state(int i) {
        // Two of the three results show what the menu did to a marker. The mixed one means that it
        // left the marker alone.
        bool img = marker(i).get_component<Image>()->enabled();
        bool btn = marker(i).get_component<Button>()->enabled();
        if (img && btn) return "shown";
        if (!img && !btn) return "hidden";
        return "as in scene";  // the scene has the image off and the button on
    }
    const Texture* sound_picture() {
        return t.path("UI/Main/SoundButton")->get_component<Image>()->sprite.tex;
    }
    const Texture* picture(const char* name) { return t->resources().texture(name); }
    bool audio_paused() { return t->system<AudioSystem>()->paused(); }
    // Presses go through screen positions, 200, 450, 700 and 950 for the four buttons, so a locked
    // or covered button can refuse them as it would for a player.
    void tap_level(int i) { tap(t, 200.0f + 250.0f * i, 350); }
};

TEST(MainMenu, FirstStartOpensOnlyTheFirstLevelWithSoundOn) {
    MenuScene m;
    EXPECT_TRUE(shown(m.t, "UI/Main"));
    for (const char* hidden : {"UI/Levels", "UI/QuitPanel", "UI/Loading"})
        EXPECT_FALSE(shown(m.t, hidden));
    EXPECT_EQ(m.sound_picture(), m.picture("Sound_On_Btn"));
    EXPECT_FALSE(m.audio_paused());
    // issound reads false while the sound is on, so its name must not be taken for the state of
    // the switch.
    EXPECT_FALSE(m.t.fields("MenuController", "MainMenu")["issound"].get<bool>());
    EXPECT_TRUE(m.level_button(0).interactable);
    EXPECT_EQ(m.marker_state(0), "shown");
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(m.level_button(i).interactable) << i;
        EXPECT_EQ(m.marker_state(i), "hidden") << i;
    }
    EXPECT_FALSE(m.t->prefs().has_key("Sound")) << "nothing is written at creation";
    EXPECT_EQ(advert_requests(m.t.world()).size(), 1u);
    EXPECT_EQ(advert_requests(m.t.world())[0].kind, AdKind::SmartBanner);
}

TEST(MainMenu, LevelButtonsOpenUpToTheStoredUnlockedLevel) {
    struct Case {
        // A stored number n opens the buttons with index 0 to n and shows the marker of button n
        // only. With 2, buttons 0 to 2 are open, marker 2 is shown, marker 3 is hidden and the
        // markers before it stay untouched. With 4, there is no button left to mark.
        int unlocked;
        bool interactable[4];
        const char* markers[4];
    } cases[] = {
        {2, {true, true, true, false}, {"as in scene", "as in scene", "shown", "hidden"}},
        {4, {true, true, true, true}, {"as in scene", "as in scene", "as in scene", "as in scene"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("unlockedLevels " + std::to_string(c.unlocked));
        MenuScene m([&](Prefs& p) { p.set_int("unlockedLevels", c.unlocked); });
        EXPECT_EQ(m.t.fields("MenuController", "MainMenu")["unlockedLevels"], c.unlocked);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(m.level_button(i).interactable, c.interactable[i]) << i;
            EXPECT_EQ(m.marker_state(i), c.markers[i]) << i;
        }
    }
    // A locked button takes no press.
    MenuScene m([](Prefs& p) { p.set_int("unlockedLevels", 1); });
    tap(m.t, 640, 240);
    m.tap_level(2);
    // A chosen level would show the loading panel and change the scene within these frames, so
    // staying on scene 1 proves that the press was refused.
    m.t.step(2);
    EXPECT_EQ(m.t->scene_index(), 1);
    EXPECT_FALSE(shown(m.t, "UI/Loading"));
}

TEST(MainMenu, SoundSwitchStoredOffPausesAudioUntilPressed) {
    // A stored 0 means off. Without the key the menu starts with sound on, as the first test
    // shows.
    MenuScene m([](Prefs& p) { p.set_int("Sound", 0); });
    EXPECT_EQ(m.sound_picture(), m.picture("Sound_Off_Btn"));
    EXPECT_TRUE(m.audio_paused());
    tap(m.t, 640, 340);
    EXPECT_EQ(m.t->prefs().get_int("Sound"), 1);
    EXPECT_FALSE(m.audio_paused());
    EXPECT_EQ(m.sound_picture(), m.picture("Sound_On_Btn"));
    tap(m.t, 640, 340);
    EXPECT_EQ(m.t->prefs().get_int("Sound"), 0);
    EXPECT_TRUE(m.audio_paused());
    EXPECT_EQ(m.sound_picture(), m.picture("Sound_Off_Btn"));
}

TEST(MainMenu, BackKeyOpensAndClosesTheQuitPanelAndLeavesLevelSelection) {
    MenuScene m;
    press_escape(m.t);
    EXPECT_TRUE(shown(m.t, "UI/QuitPanel"));
    press_escape(m.t);
    EXPECT_FALSE(shown(m.t, "UI/QuitPanel"));

    tap(m.t, 640, 240);  // play: level selection
    EXPECT_TRUE(shown(m.t, "UI/Levels"));
    EXPECT_FALSE(shown(m.t, "UI/Main"));
    // The flag is set by hand so that the last check can tell a cleared flag from one that was
    // never set.
    match(m.t.world()).isnext = true;
    press_escape(m.t);
    EXPECT_FALSE(shown(m.t, "UI/Levels"));
    EXPECT_TRUE(shown(m.t, "UI/Main"));
    // The same key opens the quit panel from the main panel. Falling through to that rule after
    // leaving level selection would show both at once.
    EXPECT_FALSE(shown(m.t, "UI/QuitPanel")) << "only the first rule that holds applies";
    EXPECT_FALSE(match(m.t.world()).isnext);
}

TEST(MainMenu, QuitRateAndMoreButtons) {
    MenuScene m;
    // Rate comes first and more second, and the entries below are checked in that order.
    tap(m.t, 640, 540);
    tap(m.t, 640, 640);
    const auto& urls = opened_urls(m.t.world());
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0].page, WebPage::Store);
    EXPECT_EQ(urls[0].url, BrowserSettings{}.store_url);
    EXPECT_EQ(urls[1].page, WebPage::DeveloperPage);
    EXPECT_EQ(urls[1].url, BrowserSettings{}.developer_url);

    tap(m.t, 640, 440);  // quit
    EXPECT_TRUE(shown(m.t, "UI/QuitPanel"));
    tap(m.t, 765, 440);  // no
    EXPECT_FALSE(shown(m.t, "UI/QuitPanel"));
    EXPECT_TRUE(shown(m.t, "UI/Main"));
    // isquite stays true after "no" has closed the panel, so it does not tell whether the panel is
    // open.
    EXPECT_TRUE(m.t.fields("MenuController", "MainMenu")["isquite"].get<bool>());
    EXPECT_FALSE(m.t->quit_requested());

    tap(m.t, 640, 440);
    tap(m.t, 515, 440);  // yes
    EXPECT_TRUE(m.t->quit_requested());
    ASSERT_EQ(quit_requests(m.t.world()).size(), 1u);
    EXPECT_EQ(quit_requests(m.t.world())[0].by, "MainMenu");
}

TEST(MainMenu, ChoosingALevelRecordsItAndLoadsTheNextSceneOrLeavesItToTheLoadingBar) {
    {
        // A stored 3 opens all four buttons, so both the direct way and the loading bar can be
        // reached. Each way gets a world of its own because choosing a level leaves the menu.
        MenuScene m([](Prefs& p) { p.set_int("unlockedLevels", 3); });
        tap(m.t, 640, 240);
        m.tap_level(1);  // LevelTwo
        EXPECT_EQ(match(m.t.world()).Levelselected, 2);
        EXPECT_TRUE(shown(m.t, "UI/Loading"));
        m.t.step();
        EXPECT_EQ(m.t->scene_index(), 2);
    }
    MenuScene m([](Prefs& p) { p.set_int("unlockedLevels", 3); });
    tap(m.t, 640, 240);
    m.tap_level(3);  // SelectedLevel 4
    EXPECT_EQ(match(m.t.world()).Levelselected, 4);
    EXPECT_TRUE(shown(m.t, "UI/Loading"));
    // Five frames are more than the direct way needs, so still being on scene 1 shows that this
    // button does not load the scene itself. The bar gets there within the 2.1 s that follow.
    m.t.step(5);
    EXPECT_EQ(m.t->scene_index(), 1) << "the loading bar takes over";
    EXPECT_EQ(advert_requests(m.t.world()).back().kind, AdKind::Interstitial);
    m.t.run_for(2.1f);
    EXPECT_EQ(m.t->scene_index(), 2);
}

TEST(MainMenu, ANextLevelButtonComesBackToLevelSelectionWithTheNewLevelOpen) {
    MenuScene m;
    tap(m.t, 640, 240);
    m.tap_level(0);  // Levelone
    m.t.step();
    ASSERT_EQ(m.t->scene_index(), 2);
    EXPECT_EQ(match(m.t.world()).Levelselected, 1);
    match(m.t.world()).gamewin = true;
    m.t.run_for(2);
    // Time must really be stopped here, or the later check that the menu restarts it would pass
    // without proving anything.
    ASSERT_FLOAT_EQ(m.t->time_scale(), 0);
    tap(m.t, 640, 300);  // next, on the win panel
    m.t.step();
    ASSERT_EQ(m.t->scene_index(), 1);
    EXPECT_FLOAT_EQ(m.t->time_scale(), 1) << "the menu restarts time";
    EXPECT_TRUE(shown(m.t, "UI/Levels"));
    EXPECT_FALSE(shown(m.t, "UI/Main"));
    // The run began with only index 0 open, so the win has opened exactly one more level: index 1
    // is open and index 2 is still locked.
    EXPECT_TRUE(m.level_button(1).interactable);
    EXPECT_EQ(m.marker_state(1), "shown");
    EXPECT_FALSE(m.level_button(2).interactable);

    // The menu button of a result panel comes back to the main panel: the level's creation
    // cleared the request.
    m.tap_level(1);
    m.t.step();
    ASSERT_EQ(m.t->scene_index(), 2);
    match(m.t.world()).gameOver = true;
    m.t.step();
    tap(m.t, 640, 450);  // menu, on the fail panel
    m.t.step();
    ASSERT_EQ(m.t->scene_index(), 1);
    EXPECT_TRUE(shown(m.t, "UI/Main"));
    EXPECT_FALSE(shown(m.t, "UI/Levels"));
}

TEST(MainMenu, YesEndsTheRunWithThePreferencesSaved) {
    // The real program runs here as its own process, with a fresh preferences folder, so no
    // earlier run can supply the saved value.
    WorldOptions o = test::content_with(test::menu_scene_json());
    std::string prefs = test::temp_dir("prefs");
    // The run may last 30 seconds, but "yes" is pressed at 1.5. Ending in under 2 real seconds
    // therefore shows that the button stopped it and not the time limit.
    test::BinaryRun run = test::run_binary({"--headless", "--content", o.content_dir, "--scene",
                                            "1", "--seconds", "30", "--prefs-dir", prefs},
                                           "0.5 click 640 340\n"    // sound off
                                           "1.0 key escape down\n"  // quit panel
                                           "1.1 key escape up\n"
                                           "1.5 click 515 440\n");  // yes
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_LT(run.report["real_seconds"].get<double>(), 2.0);
    ASSERT_EQ(run.report["quit_requests"].size(), 1u);
    EXPECT_EQ(run.report["quit_requests"][0]["by"], "MainMenu");
    // Sound starts on without a stored value, so the single click at 0.5 s must leave a 0.
    EXPECT_EQ(run.report["prefs"]["Sound"], 0);
    // The report only tells what the program held at its end. Reading the file back proves that
    // the preferences reached the disk before it quit.
    std::ifstream file(prefs + "/prefs.json");
    std::string saved((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(saved.find("\"Sound\""), std::string::npos) << saved;
}

}  // namespace
}  // namespace dg

// The level controller as a timeline: intro, briefing, objective, pause, win and fail.
#include "level/GameInner.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/MatchState.h"
#include "level/LevelFixture.h"
#include "platform/audio/audio.h"
#include "platform/services/adverts.h"

namespace dg {
namespace {

using test::press_escape;
using test::shown;
using test::tap;
using test::TestWorld;

// Plays a level scene frame by frame and checks what the controller shows, hides, stores and stops
// at each moment. A test builds a Level, which picks the level and loads the scene, then raises
// flags in the match state or works the buttons and steps on. Times are read from the game clock,
// which stands still while the time scale is 0, so run_for can let a pause last without moving the
// timers. Stored settings go in through the Level constructor, because the controller reads them
// at start.
constexpr float kFrame = 1.0f / 60;
constexpr const char* kEmptyMenu = R"({"objects": []})";

// One level being played, with shorthand for what the tests look at. Its menu scene has no
// objects, so nothing there alters the state a level leaves behind.
struct Level {
    TestWorld t{test::content_with(kEmptyMenu)};
    // The order counts: settings and the chosen level must be in place before scene 2 loads, since
    // the enemies, intro camera and audio pause are picked from them at start. The step after
    // loading means a test begins one frame into the level.
    explicit Level(int level, const std::function<void(Prefs&)>& prefs = nullptr) {
        if (prefs) prefs(t->prefs());
        match(t.world()).Levelselected = level;
        t.load_scene(2);
        t.step();  // start steps
    }
    double clock() { return t->time_precise(); }
    /// Steps until `done` holds (at most `limit` frames); the game clock then.
    double until(const std::function<bool()>& done, int limit = 3000) {
        // The condition is tested before each step, so one that already holds costs no frame. The
        // default limit of 3000 frames is 50 s at 60 a second, well past the 13 s intro. After the
        // loop done() is called again, so it must have no side effects.
        for (int i = 0; i < limit && !done(); ++i) t.step();
        EXPECT_TRUE(done()) << "never happened";
        return clock();
    }
    // The intro counts as over in the first frame where the level's own camera is hidden.
    double finish_intro(int level) {
        return until([&] { return !shown(t, "IntroCam" + std::to_string(level)); });
    }
    // The level must be 1 to 4, the briefing fields the fixture builds, because the lookup is
    // dereferenced at once.
    std::string brief(int level) {
        return t.path("UI/Brief" + std::to_string(level))->get_component<Text>()->text;
    }
    // Tells whether the source is switched on, which is independent of the global audio pause read
    // below.
    bool source_on(const char* name) {
        return t.find(name)->get_component<AudioSource>()->enabled();
    }
    bool audio_paused() { return t->system<AudioSystem>()->paused(); }
    size_t ads() { return advert_requests(t.world()).size(); }
};

TEST(GameInner, IntroRunsForTheLevelsLengthThenTheHudComesUp) {
    struct Case {
        int level;
        double seconds;
    } cases[] = {{1, 13}, {2, 5}, {3, 5}, {4, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Level l(c.level);
        const std::string n = std::to_string(c.level);
        // The fixture builds every enemy group and intro camera inactive, so the one pair that
        // shows was switched on by the controller, and the other three must stay off.
        for (int other = 1; other <= 4; ++other) {
            const std::string o = std::to_string(other);
            EXPECT_EQ(shown(l.t, "Enemies" + o), other == c.level);
            EXPECT_EQ(shown(l.t, "IntroCam" + o), other == c.level);
        }
        for (const char* hidden : {"UI/Crosshair", "UI/FireButton", "UI/SniperButton",
                                   "UI/Controls", "UI/PausePanel", "UI/FailPanel", "UI/WinPanel"})
            EXPECT_FALSE(shown(l.t, hidden)) << hidden;
        EXPECT_TRUE(shown(l.t, "UI/KillText"));
        // The fixture leaves all three sceneries active, so a hidden one was switched off by the
        // controller.
        EXPECT_EQ(shown(l.t, "Scenery4"), c.level == 4);
        EXPECT_FALSE(shown(l.t, "Scenery5"));
        EXPECT_FALSE(shown(l.t, "Scenery6"));

        double end = l.finish_intro(c.level);
        // The clock is compared directly with the intro length, without subtracting a start time.
        // One frame of slack is needed because a timer can only fire on a frame boundary; 1e-4
        // absorbs rounding.
        EXPECT_NEAR(end, c.seconds, kFrame + 1e-4);
        for (const char* on : {"UI/Crosshair", "UI/FireButton", "UI/SniperButton", "UI/Controls"})
            EXPECT_TRUE(shown(l.t, on)) << on;
        EXPECT_TRUE(shown(l.t, "UI/Objective" + n));
        EXPECT_TRUE(shown(l.t, "Enemies" + n)) << "the enemy group stays";
    }
}

TEST(GameInner, BriefingTypesOneCharacterPerFrameAndTheObjectiveGoesAfterThreeSeconds) {
    Level l(2);
    const std::string text = "Welcome Captain!There Are 12 Enemy At BaseCamp Eliminate All....";
    double end = l.finish_intro(2);
    EXPECT_TRUE(l.t.path("UI/Brief2")->get_component<Text>()->enabled());
    // The first character is typed in the same frame that ends the intro, so the loop below starts
    // at two characters and takes one step for each further one.
    EXPECT_EQ(l.brief(2), "W");
    for (size_t typed = 2; typed <= text.size(); ++typed) {
        l.t.step();
        ASSERT_EQ(l.brief(2), text.substr(0, typed));
    }
    // The text has 64 characters, so typing took 63 steps; with these ten that is 73 frames, about
    // 1.2 s. The objective, due to go after 3 s, must therefore still be up below.
    l.t.step(10);
    EXPECT_EQ(l.brief(2), text);
    EXPECT_EQ(l.t.fields("GameController", "GameInner")["Complete_Text"], text);
    EXPECT_EQ(l.brief(1), "") << "other levels' fields are untouched";

    EXPECT_TRUE(shown(l.t, "UI/Objective2"));
    double hidden = l.until([&] { return !shown(l.t, "UI/Objective2"); });
    EXPECT_NEAR(hidden - end, 3.0, kFrame + 1e-4);
}

TEST(GameInner, EscapeDuringTheIntroFreezesTheIntroTypingAndObjectiveTimers) {
    Level l(2);
    l.t.run_for(2);
    press_escape(l.t);
    EXPECT_TRUE(shown(l.t, "UI/PausePanel"));
    EXPECT_FALSE(shown(l.t, "UI/KillText"));
    EXPECT_FALSE(shown(l.t, "UI/PauseButton"));
    EXPECT_FLOAT_EQ(l.t->time_scale(), 0);
    EXPECT_FALSE(l.source_on("Gun"));
    double frozen = l.clock();
    // Only about 3 s of the 5 s intro are left, so 20 s would end it if its timer ignored the time
    // scale.
    l.t.run_for(20);
    EXPECT_TRUE(shown(l.t, "IntroCam2")) << "the intro timer stands still";
    EXPECT_DOUBLE_EQ(l.clock(), frozen);

    press_escape(l.t);
    EXPECT_FALSE(shown(l.t, "UI/PausePanel"));
    EXPECT_TRUE(shown(l.t, "UI/KillText"));
    EXPECT_TRUE(shown(l.t, "UI/PauseButton"));
    EXPECT_FLOAT_EQ(l.t->time_scale(), 1);
    EXPECT_TRUE(l.source_on("Gun"));
    EXPECT_TRUE(l.source_on("Radio")) << "resuming switches on every source, also one that was off";
    double end = l.finish_intro(2);
    EXPECT_NEAR(end, 5.0, kFrame + 1e-4) << "the intro counts game time only";

    // Pause while typing: neither the briefing nor the objective timer moves. The frame of
    // the key press has already run its time, so it still types.
    l.t.step(9);
    // One character came with the frame that ended the intro and nine with the steps since.
    EXPECT_EQ(l.brief(2).size(), 10u);
    press_escape(l.t);
    const size_t typed = l.brief(2).size();
    l.t.run_for(10);
    EXPECT_EQ(l.brief(2).size(), typed);
    // The pause lasted 10 s against the objective's 3 s, so it is still up only because its timer
    // follows game time.
    EXPECT_TRUE(shown(l.t, "UI/Objective2"));
    press_escape(l.t);
    EXPECT_EQ(l.brief(2).size(), typed) << "the resume frame had no time yet";
    l.t.step();
    EXPECT_EQ(l.brief(2).size(), typed + 1);
    double hidden = l.until([&] { return !shown(l.t, "UI/Objective2"); });
    EXPECT_NEAR(hidden - end, 3.0, 2 * kFrame);
}

TEST(GameInner, WinShowsThePanelAfterASecondAndStopsTimeAQuarterSecondLater) {
    Level l(1);
    l.finish_intro(1);
    l.t.step(30);
    match(l.t.world()).gamewin = true;
    double raised = l.clock();
    double panel = l.until([&] { return shown(l.t, "UI/WinPanel"); });
    EXPECT_NEAR(panel - raised, 1.0, 2 * kFrame);
    EXPECT_FALSE(shown(l.t, "UI/PauseButton"));
    EXPECT_FALSE(shown(l.t, "UI/KillText"));
    EXPECT_FALSE(l.source_on("Gun"));
    EXPECT_FALSE(l.source_on("Radio"));
    // The unlock is already stored in the frame that shows the panel, before time stops.
    EXPECT_EQ(l.t->prefs().get_int("unlockedLevels"), 1);
    EXPECT_FLOAT_EQ(l.t->time_scale(), 1) << "play goes on for a quarter second";
    EXPECT_FALSE(l.t.fields("GameController", "GameInner")["isadshow"].get<bool>());

    double stopped = l.until([&] { return l.t->time_scale() == 0; });
    EXPECT_NEAR(stopped - panel, 0.25, 2 * kFrame);
    EXPECT_TRUE(l.t.fields("GameController", "GameInner")["isadshow"].get<bool>());
    l.t.run_for(3);
    // An exact comparison is right here: at time scale 0 the clock does not advance at all.
    EXPECT_DOUBLE_EQ(l.clock(), stopped);
    EXPECT_TRUE(shown(l.t, "UI/WinPanel"));
    EXPECT_FALSE(shown(l.t, "UI/FailPanel"));
    EXPECT_EQ(l.ads(), 0u) << "the win panel makes no advert request";
}

TEST(GameInner, TheWinPanelLeftForMinutesHoldsNoMorePendingCalls) {
    // The controller asks for its level-complete step in every frame of a win, also while
    // time stands still on the win panel: the queue must not grow with the minutes.
    Level l(1);
    l.finish_intro(1);
    match(l.t.world()).gamewin = true;
    l.until([&] { return l.t->time_scale() == 0; });
    l.t.run_for(10);
    // Ten seconds on the stopped panel let the queue settle before it is counted. The 240 s that
    // follow are about 14,400 frames, so even one leftover entry a frame would show up clearly.
    const size_t settled = l.t->pending_invoke_count();
    l.t.run_for(240);
    EXPECT_EQ(l.t->pending_invoke_count(), settled);
    EXPECT_LE(settled, 100u) << "at most the second before time stopped, one entry a frame";
    EXPECT_TRUE(shown(l.t, "UI/WinPanel"));
}

TEST(GameInner, WinningUnlocksAtMostOneLevelPerLevelCompleteStep) {
    // The stored value rises by one a step until it reaches the level played, and is never
    // lowered. Level 3 without a key goes 1, 2, 3 over successive frames and then holds; level 1
    // with 2 stored stays at 2.
    struct Case {
        int level;
        int stored;  ///< -1: no key
        int after;
    } cases[] = {
        {1, -1, 1},
        {2, 1, 2},
        {1, 2, 2},
        {3, 3, 3},
        {4, 9, 9},
        // The step runs every frame for the quarter second before time stops, one level each.
        {3, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " stored " + std::to_string(c.stored));
        Level l(c.level, [&](Prefs& p) {
            if (c.stored >= 0) p.set_int("unlockedLevels", c.stored);
        });
        match(l.t.world()).gamewin = true;
        // The win counts from the flag and does not wait for the intro, which lasts 13 s on level
        // 1. Two seconds cover the 1 s before the panel and the 0.25 s before time stops.
        l.t.run_for(2);
        EXPECT_FLOAT_EQ(l.t->time_scale(), 0);
        EXPECT_EQ(l.t->prefs().get_int("unlockedLevels", -1), c.after);
    }
}

TEST(GameInner, GameOverWithinTheSecondAfterAWinShowsTheFailPanelAndUnlocksNothing) {
    // All the gaps are under 60 frames, so the win's one-second wait is still running when the
    // game is lost. With 0, both flags are up before the next frame and the loss must still take
    // precedence.
    for (int frames_between : {0, 1, 30, 55}) {
        SCOPED_TRACE(std::to_string(frames_between) + " frames between the flags");
        Level l(1);
        match(l.t.world()).gamewin = true;
        l.t.step(frames_between);
        match(l.t.world()).gameOver = true;
        l.t.step();
        EXPECT_TRUE(shown(l.t, "UI/FailPanel"));
        EXPECT_FLOAT_EQ(l.t->time_scale(), 0);
        EXPECT_FALSE(shown(l.t, "UI/KillText"));
        EXPECT_FALSE(shown(l.t, "UI/PauseButton"));
        EXPECT_FALSE(l.source_on("Gun"));
        EXPECT_EQ(l.ads(), 1u) << "the fail panel asks for one interstitial";
        // Three seconds would be enough for the win panel to appear, but the loss has stopped time
        // and the pending win step never comes due.
        l.t.run_for(3);
        EXPECT_FALSE(shown(l.t, "UI/WinPanel"));
        EXPECT_FALSE(l.t->prefs().has_key("unlockedLevels"));
        EXPECT_EQ(l.ads(), 1u) << "the fail panel is shown once";
    }
}

TEST(GameInner, EscapeIsIgnoredWhileAFlagIsSetButThePauseButtonIsNot) {
    {
        Level l(1);
        match(l.t.world()).gameOver = true;
        l.t.step();
        press_escape(l.t);
        EXPECT_FALSE(shown(l.t, "UI/PausePanel"));
        EXPECT_FALSE(l.t.fields("GameController", "GameInner")["isapause"].get<bool>());
    }
    Level l(1);
    l.finish_intro(1);
    match(l.t.world()).gamewin = true;
    // These 15 frames, the escape press and the 14 frames further down make up roughly half of the
    // second before the win panel.
    l.t.step(15);
    press_escape(l.t);
    EXPECT_FALSE(shown(l.t, "UI/PausePanel"));
    EXPECT_FLOAT_EQ(l.t->time_scale(), 1);

    l.t.step(14);  // half a second after the flag
    tap(l.t, 1230, 50);
    EXPECT_TRUE(shown(l.t, "UI/PausePanel"));
    EXPECT_FLOAT_EQ(l.t->time_scale(), 0);
    // About half a second of the wait is left, so the panel would appear within these 5 s if the
    // wait ran on during the pause.
    l.t.run_for(5);
    EXPECT_FALSE(shown(l.t, "UI/WinPanel")) << "time stopped before the win panel";

    tap(l.t, 640, 300);  // resume
    EXPECT_FALSE(shown(l.t, "UI/PausePanel"));
    EXPECT_FLOAT_EQ(l.t->time_scale(), 1);
    double resumed = l.clock();
    double panel = l.until([&] { return shown(l.t, "UI/WinPanel"); });
    EXPECT_NEAR(panel - resumed, 0.5, 2 * kFrame) << "the rest of the second";
}

TEST(GameInner, EveryShowingOfThePausePanelAsksForAnInterstitial) {
    Level l(1);
    l.finish_intro(1);
    // Pause and resume alternate, by button and then by escape, and a last tap pauses again: three
    // showings, so three requests. Resuming adds none.
    tap(l.t, 1230, 50);
    tap(l.t, 640, 300);
    press_escape(l.t);
    press_escape(l.t);
    tap(l.t, 1230, 50);
    EXPECT_TRUE(shown(l.t, "UI/PausePanel"));
    ASSERT_EQ(l.ads(), 3u);
    for (const AdRequest& r : advert_requests(l.t.world()))
        EXPECT_EQ(r.kind, AdKind::InterstitialAdMobFirst);
}

TEST(GameInner, TheSoundKeyDecidesTheGlobalAudioPauseAtStart) {
    struct Case {
        int stored;  ///< -1: no key
        // Only a stored 1 or a missing key leaves audio running; any other value tried, 2 as well
        // as 0, pauses it.
        bool paused;
    } cases[] = {{-1, false}, {1, false}, {0, true}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("Sound " + std::to_string(c.stored));
        Level l(1, [&](Prefs& p) {
            if (c.stored >= 0) p.set_int("Sound", c.stored);
        });
        EXPECT_EQ(l.audio_paused(), c.paused);
        // Pause and resume still switch the sources off and on.
        press_escape(l.t);
        EXPECT_FALSE(l.source_on("Gun"));
        press_escape(l.t);
        EXPECT_TRUE(l.source_on("Gun"));
        EXPECT_EQ(l.audio_paused(), c.paused);
    }
}

TEST(GameInner, ResultButtonsRestartOrReturnToTheMenuWithoutTouchingTime) {
    {
        Level l(1);
        match(l.t.world()).gameOver = true;
        l.t.step();
        // Restart, resume and next share this point, so which one a tap reaches depends on the
        // panel that is showing.
        tap(l.t, 640, 300);  // restart
        l.t.step();
        EXPECT_EQ(l.t->scene_index(), 2);
        EXPECT_FALSE(match(l.t.world()).gameOver) << "the new level resets the flags";
        EXPECT_FALSE(shown(l.t, "UI/FailPanel"));
        EXPECT_TRUE(shown(l.t, "IntroCam1"));
        EXPECT_FLOAT_EQ(l.t->time_scale(), 1) << "the level's creation restarts time";
    }
    {
        Level l(1);
        press_escape(l.t);
        tap(l.t, 640, 450);  // menu, from the pause panel
        l.t.step();
        EXPECT_EQ(l.t->scene_index(), 1);
        EXPECT_FALSE(match(l.t.world()).isnext);
        // The menu scene in this world is empty, so the 0 set by the pause is still there after
        // the change.
        EXPECT_FLOAT_EQ(l.t->time_scale(), 0) << "left to the next scene";
    }
    {
        Level l(2);
        match(l.t.world()).gamewin = true;
        l.t.run_for(2);
        tap(l.t, 640, 300);  // next
        l.t.step();
        // Next leads to the menu scene, not straight into a level; isnext carries the request
        // across, and the level number is not raised here.
        EXPECT_EQ(l.t->scene_index(), 1);
        EXPECT_TRUE(match(l.t.world()).isnext);
        EXPECT_EQ(match(l.t.world()).Levelselected, 2) << "the chosen level is kept";
    }
}

TEST(GameInner, LevelCreationClearsTheNextLevelRequest) {
    Level l(1);
    // The match state outlives a scene change, so the flag would still be up after loading if
    // creating the level did not clear it.
    match(l.t.world()).isnext = true;
    l.t->load_scene(2);
    l.t.step();
    EXPECT_FALSE(match(l.t.world()).isnext);
}

TEST(GameInner, LevelsOutsideTheTablesOrTheContentDoNotFail) {
    for (int level : {0, 11}) {
        SCOPED_TRACE(level);
        Level l(level);
        // 20 s is longer than any intro timed in these tests, so a hidden crosshair means the
        // intro has no end, not that it is still running.
        l.t.run_for(20);
        EXPECT_FALSE(shown(l.t, "UI/Crosshair")) << "no intro entry: the intro never ends";
        match(l.t.world()).gameOver = true;
        l.t.step();
        EXPECT_TRUE(shown(l.t, "UI/FailPanel"));
    }
    // Level 5 has an intro (8 s, with its scenery) but the fixture has no level-5 entries.
    Level l(5);
    EXPECT_TRUE(shown(l.t, "Scenery5"));
    l.t.run_for(9);
    EXPECT_TRUE(shown(l.t, "UI/Crosshair"));
    // The controller's lists in the fixture hold four entries, so level 5 has no briefing field
    // and must not write into another level's.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(l.brief(i), "");
}

TEST(ResultPanels, TheWinPanelShowsOnlyTheLevelJustPlayed) {
    Level l(3);
    match(l.t.world()).gamewin = true;
    l.t.run_for(2);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(shown(l.t, "UI/WinPanel/Level" + std::to_string(i)), i == 3) << i;
}

TEST(ResultPanels, TheRewardTextShowsTheStoredTotal) {
    struct Case {
        int stored;  ///< -1: no key
        const char* text;
    } cases[] = {{-1, "0"}, {250, "250"}, {-7, "-7"}};
    for (const Case& c : cases) {
        Level l(1, [&](Prefs& p) {
            // Compared with -1 and not with "at least 0" as elsewhere, because -7 is a real stored
            // value here. The fixture's text starts as "?", so the "0" for a missing key must have
            // been written by the panel.
            if (c.stored != -1) p.set_int("money", c.stored);
        });
        match(l.t.world()).gamewin = true;
        l.t.run_for(2);
        EXPECT_EQ(l.t.path("UI/WinPanel/Reward")->get_component<Text>()->text, c.text);
    }
}

}  // namespace
}  // namespace dg

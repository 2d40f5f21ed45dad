// The classic immediate-mode menu: switches, layout, quit confirmation, loading screen.
#include "frontend/Menu.h"

#include <gtest/gtest.h>

#include "core/MatchState.h"
#include "level/LevelFixture.h"
#include "platform/audio/audio.h"
#include "platform/gui/gui_system.h"
#include "platform/services/activity.h"
#include "platform/services/browser.h"
#include "platform/services/quit.h"
#include "platform/services/share.h"

namespace dg {
namespace {

using test::press_escape;
using test::tap;
using test::TestWorld;

// Scene 1 of the fixture's world. The Sharer object has to be here, since its look-up at creation
// supplies the handle that the share button's call goes through. The AudioSource does not play by
// itself, so the clicks counted in these tests come from button presses.
constexpr const char* kClassicMenu = R"({"objects": [
  {"name": "Sharer", "components": [{"type": "Share"}]},
  {"name": "ClassicMenu", "components": [{"type": "AudioSource", "play_on_awake": false},
    {"type": "Menu", "texBG": {"texture": "buttonsBg"}, "buttonClick": {"sound": "click"},
     "mySkin": {"skin": "menuSkin"}}]}
]})";

// Centres of the buttons on a 1280 x 720 screen.
constexpr Vec2 kPlay{607, 345}, kMore{1000, 180}, kShare{1000, 270}, kSound{1000, 370},
    kMusic{1000, 464}, kYes{420, 450}, kNo{850, 450};

// Builds a world holding just the classic menu and draws its first frame. The skin, the sound and
// the stored switches go in before the scene loads, because the menu refers to the first two by
// name and settles its switches and layout as it starts.
struct ClassicMenu {
    TestWorld t;
    explicit ClassicMenu(const std::function<void(Prefs&)>& prefs = nullptr,
                         WorldOptions o = test::content_with(kClassicMenu))
        : t(o) {
        GuiSkin skin;
        skin.name = "menuSkin";
        // Six blank styles are enough for the menu's look-ups but carry no pictures, so the yes
        // and no buttons add nothing to the draw list. The generated skin does add them, as
        // Quit_Yes_Btn and Quit_No_Btn.
        skin.custom_styles.resize(6);
        t->resources().put_skin(skin);
        t->resources().put_sound(SoundClip{"click", 100, std::vector<float>(100, 0.5f), ""});
        if (prefs) prefs(t->prefs());
        t.load_scene(1);
        // One frame has to run before drawn() and drawn_picture() have a draw list to read.
        t.step();
    }
    void press(Vec2 p) { tap(t, p.x, p.y); }
    /// Names of the pictures in the last frame's draw list, in order ("" for text).
    std::vector<std::string> drawn() {
        std::vector<std::string> out;
        // A text command gives its own string, which is how "Loading..." gets into the expected
        // lists; a command with neither text nor texture gives "".
        for (const DrawCmd2D& c : t->system<GuiSystem>()->draw_list())
            out.push_back(c.kind == DrawCmd2D::Kind::Text ? c.text
                          : c.texture                     ? c.texture->name
                                                          : "");
        return out;
    }
    // Returns the first match, or null if the picture was not drawn. The pointer leads into the
    // GUI system's own list, so fetch it again after a step, as the layout test does.
    const DrawCmd2D* drawn_picture(const std::string& name) {
        for (const DrawCmd2D& c : t->system<GuiSystem>()->draw_list())
            if (c.texture && c.texture->name == name) return &c;
        return nullptr;
    }
    // Counts clicks that were started, including those played while the listener volume is 0.
    size_t clicks() { return t->system<AudioSystem>()->play_log().count("click"); }
    float listener() { return t->system<AudioSystem>()->listener_volume(); }
    std::string pref(const char* key) { return t->prefs().get_string(key); }
};

TEST(Menu, FirstStartWritesBothSwitchesAsTrueAndShowsThemOn) {
    ClassicMenu m;
    EXPECT_EQ(m.pref("MusicOn"), "True");
    EXPECT_EQ(m.pref("SoundOn"), "True");
    EXPECT_FALSE(m.t->prefs().dirty()) << "saved at once";
    EXPECT_FLOAT_EQ(m.listener(), 1);
    EXPECT_EQ(m.drawn(), (std::vector<std::string>{"buttonsBg", "Play_Btn", "more_apps_btn",
                                                   "Share_Btn", "Sound_On_Btn", "Music_On_Btn"}));
}

// The comparison is exact: lower-case "true" and an empty string both end up as "True", and only
// "False" survives. Both switches get the same value here; the next test shows that the volume
// follows the music switch alone.
TEST(Menu, AnySwitchValueButFalseIsRewrittenAsTrue) {
    struct Case {
        const char* stored;
        const char* after;
    } cases[] = {
        {"", "True"}, {"true", "True"}, {"yes", "True"}, {"False", "False"}, {"True", "True"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        ClassicMenu m([&](Prefs& p) {
            p.set_string("MusicOn", c.stored);
            p.set_string("SoundOn", c.stored);
        });
        EXPECT_EQ(m.pref("MusicOn"), c.after);
        EXPECT_EQ(m.pref("SoundOn"), c.after);
        const bool on = std::string(c.after) == "True";
        EXPECT_TRUE(m.drawn_picture(on ? "Music_On_Btn" : "Music_Off_Btn"));
        EXPECT_TRUE(m.drawn_picture(on ? "Sound_On_Btn" : "Sound_Off_Btn"));
        EXPECT_FLOAT_EQ(m.listener(), on ? 1 : 0);
    }
}

// Switching either one off makes no click, while switching it on does, so the count runs 0 (music
// off), 1 (share), 2 (music on), 2 (sound off), 3 (sound on).
TEST(Menu, MusicOffMakesNoClickAndSilencesTheNextOne) {
    ClassicMenu m;
    m.press(kMusic);
    EXPECT_EQ(m.pref("MusicOn"), "False");
    EXPECT_FALSE(m.t->prefs().dirty()) << "saved at once";
    EXPECT_EQ(m.clicks(), 0u);
    // The press only changes the switch; the listener volume is brought into line in the following
    // frame.
    m.t.step();
    EXPECT_FLOAT_EQ(m.listener(), 0);
    EXPECT_TRUE(m.drawn_picture("Music_Off_Btn"));

    m.press(kShare);
    ASSERT_EQ(m.clicks(), 1u);
    // With music off but sound on, the click is still started and logged, and only the listener
    // volume of 0 makes it inaudible.
    EXPECT_FALSE(m.t->system<AudioSystem>()->play_log().last("click")->audible);

    m.press(kMusic);  // back on: this press clicks (still silent: the volume follows next frame)
    EXPECT_EQ(m.pref("MusicOn"), "True");
    EXPECT_EQ(m.clicks(), 2u);
    m.t.step();
    EXPECT_FLOAT_EQ(m.listener(), 1);
    m.press(kSound);  // sound off: no click, and the volume stays
    EXPECT_EQ(m.pref("SoundOn"), "False");
    EXPECT_EQ(m.clicks(), 2u);
    m.press(kSound);
    EXPECT_EQ(m.pref("SoundOn"), "True");
    ASSERT_EQ(m.clicks(), 3u);
    EXPECT_TRUE(m.t->system<AudioSystem>()->play_log().last("click")->audible);
    EXPECT_FLOAT_EQ(m.t->system<AudioSystem>()->play_log().last("click")->volume, 2)
        << "played at volume scale 2";
}

TEST(Menu, BackKeyOpensAndClosesTheQuitConfirmationWhichBlocksTheMenu) {
    ClassicMenu m;
    press_escape(m.t);
    EXPECT_TRUE(match(m.t.world()).isQuit);
    EXPECT_EQ(m.drawn(), (std::vector<std::string>{"buttonsBg", "texQuit"}))
        << "background, picture, and the two empty-text buttons drawn by the skin";
    // Both points lie on main menu buttons. With the confirmation open they must do nothing, so
    // the music switch keeps "True" and loading does not begin.
    m.press(kPlay);
    m.press(kMusic);
    EXPECT_EQ(m.pref("MusicOn"), "True");
    EXPECT_FALSE(m.t.fields("ClassicMenu", "Menu")["isLoading"].get<bool>());
    press_escape(m.t);
    EXPECT_FALSE(match(m.t.world()).isQuit);
    EXPECT_TRUE(m.drawn_picture("Play_Btn"));

    press_escape(m.t);
    m.press(kNo);
    EXPECT_FALSE(match(m.t.world()).isQuit);
    EXPECT_FALSE(m.t->quit_requested());
    press_escape(m.t);
    m.press(kYes);
    EXPECT_TRUE(m.t->quit_requested());
    ASSERT_EQ(quit_requests(m.t.world()).size(), 1u);
    EXPECT_EQ(quit_requests(m.t.world())[0].by, "Menu");
}

// Play switches the whole screen at once: the press itself clicks, starts the large activity
// indicator and leaves neither background nor buttons in the draw list. The scene change comes
// with the next step.
TEST(Menu, AfterPlayOnlyTheLoadingScreenIsDrawn) {
    ClassicMenu m;
    m.press(kPlay);
    EXPECT_EQ(m.clicks(), 1u);
    EXPECT_EQ(m.drawn(), (std::vector<std::string>{"loadingTex", "Loading..."}));
    ActivitySystem* a = m.t->system<ActivitySystem>();
    EXPECT_TRUE(a->running());
    EXPECT_EQ(a->style(), ActivityStyle::Large);
    m.t.step();
    EXPECT_EQ(m.t->scene_index(), 1) << "play loads scene 1";
    // The indicator is started by the press and not again by the frame that follows.
    EXPECT_EQ(a->starts().size(), 1u);
}

// Worked for 1920 x 1080: x is 0.362 * 1920 = 695.04, y is 0.28 * 1080 = 302.4, and both sides are
// 0.4 * 1080 = 432, so the play button is square because its width also comes from the height.
TEST(Menu, LayoutIsAFractionOfTheScreenTakenAtCreation) {
    WorldOptions o = test::content_with(kClassicMenu);
    // The size must be set in the options, before the world exists, because the menu computes its
    // rectangles once.
    o.screen_width = 1920;
    o.screen_height = 1080;
    ClassicMenu m(nullptr, o);
    const DrawCmd2D* play = m.drawn_picture("Play_Btn");
    ASSERT_TRUE(play);
    EXPECT_NEAR(play->rect.x, 695.04f, 1e-3f);
    EXPECT_NEAR(play->rect.y, 302.4f, 1e-3f);
    EXPECT_NEAR(play->rect.width, 432, 1e-3f);
    EXPECT_NEAR(play->rect.height, 432, 1e-3f);
    const DrawCmd2D* music = m.drawn_picture("Music_On_Btn");
    ASSERT_TRUE(music);
    EXPECT_NEAR(music->rect.x + music->rect.width, 1.09f * 1920, 1e-2f) << "past the right edge";

    // If the layout followed the new width, x would become 0.362 * 800 = 289.6; it has to stay at
    // 695.04.
    m.t->set_screen_size(800, 600);
    m.t.step();
    EXPECT_NEAR(m.drawn_picture("Play_Btn")->rect.x, 695.04f, 1e-3f)
        << "a later size moves nothing";
}

TEST(Menu, TheGeneratedSkinDrawsTheQuitButtonsAndTheLoadingLabel) {
    ClassicMenu m;
    // Swapping the skin on the running component is enough, as the menu takes its styles from
    // mySkin when it draws.
    m.t->find("ClassicMenu")->get_component<Menu>()->mySkin.skin =
        m.t->resources().skin("ClassicMenuSkin");
    press_escape(m.t);
    EXPECT_EQ(m.drawn(),
              (std::vector<std::string>{"buttonsBg", "texQuit", "Quit_Yes_Btn", "Quit_No_Btn"}));
    press_escape(m.t);
    m.press(kPlay);
    EXPECT_EQ(m.drawn(), (std::vector<std::string>{"loadingTex", "Loading..."}));
    EXPECT_EQ(m.t->system<GuiSystem>()->draw_list().back().font_size, 48);
    // A style index beyond the end of the skin's list would leave this message in the log, so its
    // absence shows that the skin covers the styles used on these screens.
    for (const std::string& line : m.t.log())
        EXPECT_EQ(line.find("has no custom style"), std::string::npos) << line;
}

TEST(Menu, ShareAndMoreAppsButtons) {
    ClassicMenu m;
    m.press(kShare);
    const auto& log = m.t.log();
    auto start = std::find(log.begin(), log.end(), "share call start");
    ASSERT_NE(start, log.end());
    // Guards the two reads past start below, which need three lines to be present.
    ASSERT_GE(std::distance(start, log.end()), 3);
    EXPECT_EQ(*(start + 1), "share: Korvessa | Share | Best helli Game") << "the desktop bridge";
    EXPECT_EQ(*(start + 2), "share call end");
    ASSERT_EQ(share_calls(m.t.world()).size(), 1u);
    EXPECT_EQ(share_calls(m.t.world())[0].headline, "Korvessa");
    EXPECT_EQ(share_calls(m.t.world())[0].subject, "Share");
    EXPECT_EQ(share_calls(m.t.world())[0].text, "Best helli Game");

    m.press(kMore);
    ASSERT_EQ(opened_urls(m.t.world()).size(), 1u);
    EXPECT_EQ(opened_urls(m.t.world())[0].page, WebPage::DeveloperPage);
    EXPECT_EQ(m.clicks(), 2u);

    // The platform is consulted at each press, so changing it mid-test takes effect: the click
    // still sounds, but no page is recorded.
    m.t->set_platform(Platform::Editor);
    m.press(kMore);
    EXPECT_EQ(opened_urls(m.t.world()).size(), 1u) << "the editor opens no page";
    EXPECT_EQ(m.clicks(), 3u);
}

}  // namespace
}  // namespace dg

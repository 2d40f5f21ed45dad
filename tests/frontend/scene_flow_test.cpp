// The front-end scenes as shipped in content/: the splash opens the menu, the menu's buttons
// lead through mission select and the loading bar into the level, the level cards follow
// the saved progress, the quit and loading panels keep the pointer off what lies beneath,
// and the classic menu finds its skin, pictures and share bridge.
//
// Buttons are clicked where the scene puts them (the centre of their UIRect), with a press
// in one frame and the release in the next, as a player's tap arrives.
#include <gtest/gtest.h>

#include <string>

#include "core/MatchState.h"
#include "platform/content/resources.h"
#include "platform/gui/ui.h"
#include "platform/services/adverts.h"
#include "platform/services/browser.h"
#include "platform/services/quit.h"
#include "platform/services/share.h"
#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

constexpr int kSplash = 0, kMenu = 1, kLevel = 2, kClassicMenu = 3;

bool shown(TestWorld& t, const std::string& path) {
    ObjectRef o = t.path(path);
    return o && o->active_self();
}

/// Presses at a GUI point (top-left origin) in one frame and releases in the next.
void click_at(TestWorld& t, Vec2 gui) {
    const Vec2 p{gui.x, float(t->screen_height()) - gui.y};
    t.step_input([&](InputState& in) {
        in.set_mouse_position(p);
        in.set_mouse_button(MouseButton::Left, true);
    });
    t.step_input([&](InputState& in) {
        in.set_mouse_position(p);
        in.set_mouse_button(MouseButton::Left, false);
    });
}

/// Clicks the centre of the object's rectangle (the menu's canvas is 1280 x 720, as the screen).
void click(TestWorld& t, const std::string& path) {
    ObjectRef o = t.path(path);
    ASSERT_TRUE(o) << path;
    UIRect* r = o->get_component<UIRect>();
    ASSERT_NE(r, nullptr) << path;
    click_at(t, {r->rect.x + r->rect.width / 2, r->rect.y + r->rect.height / 2});
}

std::string level(int n) { return "UI/Levels/Level" + std::to_string(n); }

size_t adverts_of(TestWorld& t, AdKind k) {
    size_t n = 0;
    for (const AdRequest& a : advert_requests(t.world())) n += a.kind == k;
    return n;
}

TEST(SceneFlow, SplashOpensTheMenuAndMissionOneLoadsThroughTheLoadingBar) {
    TestWorld t;
    t.load_scene(kSplash);
    t.run_for(4.9f);
    EXPECT_EQ(t->scene_index(), kSplash);
    t.run_for(0.2f);
    ASSERT_EQ(t->scene_index(), kMenu) << "the menu comes 5 s after the splash is first drawn";
    t.step();
    EXPECT_TRUE(shown(t, "UI/Main"));
    EXPECT_FALSE(shown(t, "UI/Levels"));
    EXPECT_EQ(adverts_of(t, AdKind::SmartBanner), 1u);

    click(t, "UI/Main/PlayButton");
    EXPECT_TRUE(shown(t, "UI/Levels"));
    EXPECT_FALSE(shown(t, "UI/Main"));

    click(t, level(1));
    EXPECT_EQ(match(t.world()).Levelselected, 1);
    EXPECT_TRUE(shown(t, "UI/Loading"));
    EXPECT_EQ(t->scene_index(), kMenu) << "the loading bar moves on, not the button";
    t.step();
    EXPECT_EQ(adverts_of(t, AdKind::Interstitial), 1u);

    Image* bar = t.path("UI/Loading/Bar")->get_component<Image>();
    const float speed = t.fields("UI/Loading", "LoadingSplash")["speed"].get<float>();
    ASSERT_GT(speed, 0);
    t.run_for(100 / speed - 0.2f);
    EXPECT_EQ(t->scene_index(), kMenu);
    EXPECT_GT(bar->fillAmount, 0.8f);
    EXPECT_LT(bar->fillAmount, 1.0f);
    t.run_for(0.3f);
    EXPECT_EQ(t->fatal_error(), "");
    EXPECT_EQ(t->scene_index(), kLevel);
    EXPECT_EQ(match(t.world()).Levelselected, 1);
}

TEST(SceneFlow, MissionCardsFollowTheSavedProgress) {
    struct Case {
        const char* name;
        int unlocked;  ///< stored "unlockedLevels"; < 0: no key
        bool next;     ///< back from a won level's next-level button
        bool open[4];
        int marked;  ///< card whose marker shows; 0: none
    } cases[] = {
        {"first start", -1, false, {true, false, false, false}, 1},
        {"two won", 2, false, {true, true, true, false}, 3},
        {"all won", 4, false, {true, true, true, true}, 0},
        {"next level after winning 1", 1, true, {true, true, false, false}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld t;
        if (c.unlocked >= 0) t->prefs().set_int("unlockedLevels", c.unlocked);
        match(t.world()).isnext = c.next;
        t.load_scene(kMenu);
        t.step();
        EXPECT_EQ(shown(t, "UI/Levels"), c.next);
        if (!c.next) click(t, "UI/Main/PlayButton");
        ASSERT_TRUE(shown(t, "UI/Levels"));
        for (int n = 1; n <= 4; ++n) {
            SceneObject& card = *t.path(level(n));
            EXPECT_EQ(card.get_component<Button>()->interactable, c.open[n - 1]) << n;
            SceneObject& marker = *t.path(level(n) + "/Marker");
            EXPECT_EQ(marker.get_component<Image>()->enabled(), n == c.marked) << n;
        }
        // A locked card takes no click; the newest card answers on its marker as well.
        if (!c.open[3]) {
            click(t, level(4));
            EXPECT_FALSE(shown(t, "UI/Loading"));
            EXPECT_EQ(match(t.world()).Levelselected, 0);
        }
        if (c.marked) {
            click(t, level(c.marked) + "/Marker");
            EXPECT_TRUE(shown(t, "UI/Loading"));
            EXPECT_EQ(match(t.world()).Levelselected, c.marked);
        }
    }
}

TEST(SceneFlow, EveryMenuBindingNamesAnOperationOfItsTarget) {
    TestWorld t;
    t.load_scene(kMenu);
    int bindings = 0;
    t->walk_scene([&](SceneObject& o) {
        for (Button* b : o.get_components<Button>())
            for (const ButtonBinding& bind : b->onClick) {
                ++bindings;
                SCOPED_TRACE(o.name() + " -> " + bind.method);
                ASSERT_TRUE(bind.target);
                Component* c = bind.target->get_component_by_name(bind.component);
                ASSERT_NE(c, nullptr);
                ASSERT_NE(c->methods(), nullptr);
                EXPECT_NE(c->methods()->find(bind.method), nullptr);
            }
    });
    EXPECT_GT(bindings, 0);
}

TEST(SceneFlow, MainPanelButtonsQuitDialogAndSoundSwitch) {
    TestWorld t;
    t.load_scene(kMenu);
    t.step();
    Image* sound = t.path("UI/Main/SoundButton")->get_component<Image>();
    EXPECT_EQ(sound->sprite.tex, t->resources().texture("Sound_Switch_On"));
    click(t, "UI/Main/SoundButton");
    EXPECT_EQ(sound->sprite.tex, t->resources().texture("Sound_Switch_Off"));
    EXPECT_EQ(t->prefs().get_int("Sound", -1), 0);

    click(t, "UI/Main/RateButton");
    click(t, "UI/Main/MoreButton");
    ASSERT_EQ(opened_urls(t.world()).size(), 2u);
    EXPECT_EQ(opened_urls(t.world())[0].page, WebPage::Store);
    EXPECT_EQ(opened_urls(t.world())[1].page, WebPage::DeveloperPage);

    click(t, "UI/Main/QuitButton");
    ASSERT_TRUE(shown(t, "UI/QuitPanel"));
    click(t, "UI/Main/PlayButton");  // under the dialog's shade
    EXPECT_FALSE(shown(t, "UI/Levels")) << "the quit dialog keeps the pointer off the menu";
    click(t, "UI/QuitPanel/Dialog/No");
    EXPECT_FALSE(shown(t, "UI/QuitPanel"));
    EXPECT_TRUE(quit_requests(t.world()).empty());
    click(t, "UI/Main/QuitButton");
    click(t, "UI/QuitPanel/Dialog/Yes");
    EXPECT_EQ(quit_requests(t.world()).size(), 1u);
}

TEST(SceneFlow, LoadingPanelCoversMissionSelect) {
    TestWorld t;
    t->prefs().set_int("unlockedLevels", 1);
    t.load_scene(kMenu);
    t.step();
    click(t, "UI/Main/PlayButton");
    click(t, level(1));
    ASSERT_TRUE(shown(t, "UI/Loading"));
    click(t, level(2));  // still drawn, under the loading panel
    EXPECT_EQ(match(t.world()).Levelselected, 1);
    click(t, "UI/Levels/BackButton");
    EXPECT_TRUE(shown(t, "UI/Levels"));
    EXPECT_FALSE(shown(t, "UI/Main"));
}

TEST(SceneFlow, ClassicMenuHasItsSkinPicturesAndShareBridge) {
    TestWorld t;
    t.load_scene(kClassicMenu);
    t.step();
    const nlohmann::json menu = t.fields("ClassicMenu", "Menu");
    ASSERT_TRUE(menu.is_object());
    GuiSkin* skin = t->resources().skin("classicMenu");
    ASSERT_NE(skin, nullptr) << t->resources().last_error();
    EXPECT_GE(skin->custom_styles.size(), 6u);
    for (const char* name : {"Play_Btn", "more_apps_btn", "Share_Btn", "Sound_On_Btn", "Sound_Off_Btn",
                             "Music_On_Btn", "Music_Off_Btn", "texQuit", "loadingTex"})
        EXPECT_NE(t->resources().texture(name), nullptr) << name;
    EXPECT_EQ(t->prefs().get_string("MusicOn"), "True");

    // Share, in the column on the right (0.69 SW, 0.335 SH, 0.4 SW, 0.099 SH).
    click_at(t, {0.69f * 1280 + 100, (0.335f + 0.05f) * 720});
    ASSERT_EQ(share_calls(t.world()).size(), 1u) << "the scene's Share found the bridge";
    EXPECT_EQ(share_calls(t.world())[0].headline, "Korvessa");
    EXPECT_EQ(t.log().back(), "share call end");

    // Play, the square in the middle (0.362 SW, 0.28 SH, 0.4 SH, 0.4 SH), opens the menu.
    click_at(t, {0.362f * 1280 + 0.2f * 720, 0.48f * 720});
    t.step();
    EXPECT_EQ(t->fatal_error(), "");
    EXPECT_EQ(t->scene_index(), kMenu);
}

}  // namespace
}  // namespace dg

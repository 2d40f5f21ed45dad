// Splash, loading bar and the advert behaviours of the menu and loading panels.
#include <gtest/gtest.h>

#include "level/LevelFixture.h"
#include "platform/gui/gui_system.h"
#include "platform/gui/ui.h"
#include "platform/services/adverts.h"

namespace dg {
namespace {

using test::TestWorld;

// One frame at 60 per second, the unit for the timing tolerances below.
constexpr float kFrame = 1.0f / 60;

TEST(SplashScreen, DrawsOverTheScreenAndOpensTheMenuFiveSecondsAfterTheFirstDraw) {
    // The argument order is not the scene order: the first text becomes scene 1, the second scene
    // 2 and the third scene 0, where the splash goes.
    TestWorld t(test::content_with(test::kEmptyScene, test::kEmptyScene, R"({"objects": [
      {"name": "Splash", "components": [{"type": "SplashScreen", "splashTexture": {"texture": "splash"}}]}]})"));
    t.load_scene(0);
    t->set_time_scale(0);
    // Ten seconds is twice the splash's wait, so only the stopped clock can be keeping scene 0
    // open.
    t.run_for(10);
    EXPECT_EQ(t->scene_index(), 0) << "stopped time holds the splash";
    const DrawList2D& list = t->system<GuiSystem>()->draw_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].texture, t->resources().texture("splash"));
    EXPECT_EQ(list[0].rect, (Rect{0, 0, 1280, 720}));

    t->set_time_scale(1);
    double first_drawn = t->time_precise();  // the next frame's draw has this much less
    int frames = 0;
    // The cap of 1000 frames, about 16.7 s, ends the loop if the menu never opens, and the check
    // after it then fails.
    while (t->scene_index() == 0 && frames < 1000) {
        t.step();
        ++frames;
    }
    EXPECT_EQ(t->scene_index(), 1);
    EXPECT_NEAR(t->time_precise() - first_drawn, 5.0, 2 * kFrame + 1e-4);
}

// The bar is full at 100, so speed 50 from 0 takes 100 / 50 = 2 s. Speed 0 from 0 never gets
// there, while a start of 100 or 250 is full in the first frame, whatever the speed.
TEST(LoadingSplash, FillsAtItsSpeedAndLoadsTheNextSceneInTheFrameAfterItIsFull) {
    struct Case {
        float speed, start;
        double full_at;  ///< game clock when the bar is first full; < 0 never
    } cases[] = {{50, 0, 2.0}, {0, 0, -1}, {10, 100, 0}, {0, 250, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " from " + std::to_string(c.start));
        TestWorld t(test::content_with(R"({"objects": [
          {"name": "Loader", "components": [{"type": "LoadingSplash", "loadingbar": {"ref": "Bar"},
            "speed": )" + std::to_string(c.speed) +
                                           R"(, "currentamount": )" + std::to_string(c.start) +
                                           R"(}]},
          {"name": "Bar", "components": [{"type": "Image", "fillAmount": 0}]}]})",
                                       test::kEmptyScene));
        t.load_scene(1);
        // Belongs to scene 1, so it must not be read after the last step of a case has replaced
        // that scene.
        Image* bar = t.find("Bar")->get_component<Image>();
        int frames = 0;
        // 600 frames are 10 s, well beyond the 2 s case; the case that never fills leaves the loop
        // through this cap.
        while (bar->fillAmount < 1 && frames < 600) {
            t.step();
            ++frames;
        }
        if (c.full_at < 0) {
            EXPECT_EQ(t->scene_index(), 1);
            EXPECT_FLOAT_EQ(bar->fillAmount, 0);
            continue;
        }
        EXPECT_NEAR(t->time_precise(), c.full_at + kFrame, kFrame + 1e-4);
        // A bar that starts full fills and asks for the scene in the same frame, so it skips this
        // extra step. The scene asked for opens in the step after the request.
        if (c.start < 100) {
            t.step();
            EXPECT_EQ(t->scene_index(), 1) << "the full frame only fills; the next one asks";
        }
        t.step();
        EXPECT_EQ(t->scene_index(), 2);
    }
    // Stopped time holds the bar.
    TestWorld t(test::content_with(R"({"objects": [{"name": "Loader", "components": [
      {"type": "LoadingSplash", "speed": 50}]}]})",
                                   test::kEmptyScene));
    t.load_scene(1);
    // At speed 50, five running seconds would give 250, far past full, so an amount of 0 shows
    // that progress uses scaled time.
    t->set_time_scale(0);
    t.run_for(5);
    EXPECT_EQ(t->scene_index(), 1);
    EXPECT_FLOAT_EQ(t.fields("Loader", "LoadingSplash")["currentamount"].get<float>(), 0);
}

// The inactive loading panel asks for nothing until it is first switched on. Switching it off and
// on again adds no request, so the total stays at two.
TEST(AdvertBehaviours, AskOnceWhenTheirObjectFirstRuns) {
    TestWorld t;
    t.load(R"({"objects": [
      {"name": "Banner", "components": [{"type": "MainMenuAds"}]},
      {"name": "Loading", "active": false, "components": [{"type": "LoadingAds"}]}]})");
    t.step();
    ASSERT_EQ(advert_requests(t.world()).size(), 1u);
    EXPECT_EQ(advert_requests(t.world())[0].kind, AdKind::SmartBanner);
    t.path("Loading")->set_active(true);
    t.step();
    t.path("Loading")->set_active(false);
    t.step();
    t.path("Loading")->set_active(true);
    t.step(3);
    ASSERT_EQ(advert_requests(t.world()).size(), 2u);
    EXPECT_EQ(advert_requests(t.world())[1].kind, AdKind::Interstitial);

    // Without an advertising service the requests are skipped.
    TestWorld bare;
    // Removed before the scene loads, so both behaviours first run without a service.
    bare->system<AdvertSystem>()->set_service(nullptr);
    bare.load(
        R"({"objects": [{"name": "A", "components": [{"type": "MainMenuAds"}, {"type": "LoadingAds"}]}]})");
    bare.step(2);
    EXPECT_TRUE(advert_requests(bare.world()).empty());
}

}  // namespace
}  // namespace dg

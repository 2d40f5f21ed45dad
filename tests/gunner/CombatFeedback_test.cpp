#include "gunner/CombatFeedback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/CombatLog.h"
#include "core/MatchState.h"
#include "game/autopilot.h"
#include "gunner/GameManager.h"
#include "platform/audio/audio.h"
#include "platform/gui/gui_system.h"
#include "platform/render/camera.h"
#include "support/test_world.h"

using namespace dg;

namespace {

struct Frame {
    bool hud = false;          ///< the gun station drew its HUD (the hud2 plate)
    std::string magazine;      ///< the "<rounds>/30" text drawn, if any
    bool labels_after = false; ///< "SCORE" and "BEST" drawn after the station's HUD
    bool hit_marker = false;
    bool damage_flash = false;
    bool reload_bar = false;
    bool rocket_text = false;
};

Frame read_frame(World& w) {
    Frame f;
    int hud2 = -1, i = 0, score = -1, best = -1, plain = 0;
    for (const DrawCmd2D& c : w.system<GuiSystem>()->draw_list()) {
        const std::string tex = c.texture ? c.texture->name : "";
        if (tex == "hud2") hud2 = i;
        if (c.text == "SCORE") score = i;
        if (c.text == "BEST") best = i;
        if (c.text.size() > 3 && c.text.ends_with("/30")) f.magazine = c.text;
        if (c.text == "ROCKET") f.rocket_text = true;
        f.hit_marker |= tex == "hud_hitmarker";
        f.damage_flash |= tex == "hud_damage";
        plain += tex == "hud_plain";
        ++i;
    }
    f.hud = hud2 >= 0;
    f.labels_after = f.hud && score > hud2 && best > hud2;
    f.reload_bar = plain >= 2;
    return f;
}

}  // namespace

// The shipped level 1 with the autopilot playing: each addition shows exactly while what it
// reports holds, and is drawn after the gun station's own HUD.
TEST(CombatFeedback, HudAdditionsShowAtTheRightMoments) {
    test::TestWorld t;
    match(t.world()).Levelselected = 1;
    t.load_scene(2);
    t->create_object("Combat Feedback")->add_component<CombatFeedback>();
    Autopilot pilot;
    GameManager* gm = t->find_component<GameManager>();
    ASSERT_NE(gm, nullptr);
    int hud_frames = 0, marker_frames = 0, flash_frames = 0, reload_frames = 0;
    const double dt = 1.0 / 60;
    for (int frame = 0; frame < 60 * 40 && !match(t.world()).gamewin; ++frame) {
        t.step(1, float(dt), [&](InputState& in) { pilot.feed(t.world(), in); });
        const Frame f = read_frame(t.world());
        const CombatLog& log = combat_log(t.world());
        const double now = t->time_precise();
        if (!f.hud) continue;
        ++hud_frames;
        EXPECT_TRUE(f.labels_after) << "frame " << frame;
        EXPECT_EQ(f.magazine, std::to_string(gm->rounds_left()) + "/30") << "frame " << frame;
        const bool hit_fresh = log.last_hit >= 0 && now - log.last_hit < 0.15 && !match(t.world()).isSnipper;
        EXPECT_EQ(f.hit_marker, hit_fresh) << "frame " << frame;
        const bool hurt = log.last_damage >= 0 && now - log.last_damage < 1.0;
        EXPECT_EQ(f.damage_flash, hurt) << "frame " << frame;
        const bool reloading = log.reload_start >= 0 && now <= gm->reload_until();
        EXPECT_EQ(f.reload_bar, reloading) << "frame " << frame;
        marker_frames += f.hit_marker;
        flash_frames += f.damage_flash;
        reload_frames += f.reload_bar;
    }
    const CombatLog& log = combat_log(t.world());
    EXPECT_GT(hud_frames, 600);
    EXPECT_GT(log.hits, 0);
    EXPECT_GT(marker_frames, 0);
    EXPECT_GT(flash_frames, 0) << "the soldiers fire back in 40 s";
    EXPECT_EQ(t->system<AudioSystem>()->play_log().count("hit_confirm"), size_t(log.hits))
        << "one confirm per resolved shot";
    EXPECT_GT(reload_frames, 0) << "a magazine runs dry in 40 s";
}

// A rocket launched at the player: the warning and its sound, once per launch.
TEST(CombatFeedback, RocketLaunchWarns) {
    test::TestWorld t;
    match(t.world()).Levelselected = 1;
    t.load_scene(2);
    t->create_object("Combat Feedback")->add_component<CombatFeedback>();
    t.step(60);
    combat_log(t.world()).note_rocket(t->time_precise(), {0, 0, 30});
    t.step(1);
    EXPECT_TRUE(read_frame(t.world()).rocket_text);
    EXPECT_EQ(t->system<AudioSystem>()->play_log().count("rocket_warning"), 1u);
    t.step(150);
    EXPECT_FALSE(read_frame(t.world()).rocket_text) << "gone after two seconds";
    EXPECT_EQ(t->system<AudioSystem>()->play_log().count("rocket_warning"), 1u);
}

// The damage marker sits on the screen edge in the direction of the source, from the
// camera's yaw: ahead at the top, to the right on the right, behind at the bottom.
TEST(CombatFeedback, DamageMarkerPointsTowardTheSource) {
    test::TestWorld t;
    // A gun camera turned 30 degrees to the right, with no enemy about to hurt it.
    t.load(R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "position": [3, 8, -2],
      "rotation": [20, 30, 0], "components": [{"type": "Camera"}, {"type": "GameManager"},
                                               {"type": "CombatFeedback"}]}]})");
    t.step();
    const float SW = float(t->screen_width()), SH = float(t->screen_height());
    struct Case {
        float degrees;  ///< bearing of the source, clockwise from straight ahead
        float x, y;     ///< where the marker's centre is expected, as a share of the screen
    } cases[] = {{0, 0.5f, 0.1f}, {90, 0.94f, 0.5f}, {-90, 0.06f, 0.5f}, {180, 0.5f, 0.9f},
                 {45, 0.81f, 0.217f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Camera* cam = main_camera(t.world());
        ASSERT_NE(cam, nullptr);
        const Vec3 at = cam->transform().position();
        const Vec3 fwd = cam->transform().rotation() * Vec3::forward();
        const float facing = std::atan2(fwd.x, fwd.z) + c.degrees * 3.14159265f / 180;
        const Vec3 from = at + Vec3{std::sin(facing), 0, std::cos(facing)} * 20.0f;
        combat_log(t.world()).note_damage(t->time_precise(), from);
        t.step(1);
        bool found = false;
        for (const DrawCmd2D& d : t->system<GuiSystem>()->draw_list()) {
            if (!d.texture || d.texture->name != "hud_marker" || d.color.g > 0.3f) continue;
            found = true;  // the red marker (the rocket warning's is orange)
            EXPECT_NEAR((d.rect.x + d.rect.width / 2) / SW, c.x, 0.03f);
            EXPECT_NEAR((d.rect.y + d.rect.height / 2) / SH, c.y, 0.03f);
        }
        EXPECT_TRUE(found);
    }
}

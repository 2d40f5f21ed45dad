/*
 * Turns events recorded in the shared combat log into alert sounds and HUD drawing. The update
 * step handles the sounds: it compares the log's serial numbers with the ones last heard and plays
 * an alert on a difference. The GUI pass handles the pictures: it compares the log's time stamps
 * with the current time, so a mark expires by itself and nothing has to be cleared. Both go
 * through the cached gun station and do nothing without one.
 */
#include "gunner/CombatFeedback.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/CombatLog.h"
#include "core/MatchState.h"
#include "gunner/GameManager.h"
#include "platform/audio/audio.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

namespace {

/// The reference screen of the retained controls (the fire button is placed on it).
constexpr float kRefW = 1280, kRefH = 720;

// Stays silent when the world has no audio system or the name finds no clip. Playing at the
// listener's own position keeps distance and direction out of the alert.
void play_alert(World& w, const char* sound) {
    auto* audio = w.system<AudioSystem>();
    if (!audio) return;
    if (const SoundClip* c = w.resources().sound(sound))
        audio->play_clip_at_point(c, audio->listener_position());
}

/// Bearing of `point` from the main camera, in radians, 0 straight ahead and positive to
/// the right, from the camera's yaw alone.
float bearing(World& w, Vec3 point) {
    Camera* cam = main_camera(w);
    if (!cam) return 0;
    const Vec3 at = cam->transform().position();
    const Vec3 fwd = cam->transform().rotation() * Vec3::forward();
    const float to = std::atan2(point.x - at.x, point.z - at.z);
    const float facing = std::atan2(fwd.x, fwd.z);
    // The difference of two angles can leave the half-turn range: a facing of 170 degrees and a
    // target at -170 give -340, which the loops bring back to 20, a short turn to the right.
    float a = to - facing;
    while (a > 3.14159265f) a -= 6.2831853f;
    while (a < -3.14159265f) a += 6.2831853f;
    return a;
}

/// Centre of the edge marker for a bearing: on an ellipse just inside the screen edges.
Vec2 edge_point(float a, float SW, float SH) {
    // Screen y grows downward, hence the minus: at 1280x720 a bearing of 0 gives (640, 72), at the
    // top, and a quarter turn right gives about (1203, 360).
    return {0.5f * SW + std::sin(a) * 0.44f * SW, 0.5f * SH - std::cos(a) * 0.40f * SH};
}

}  // namespace

void CombatFeedback::fields(FieldVisitor& v) {
    DG_FIELD(v, hitMarkerSeconds);
    DG_FIELD(v, damageSeconds);
    DG_FIELD(v, rocketSeconds);
    v.field("heardHit", heardHit_, kPrivate);
    v.field("heardRocket", heardRocket_, kPrivate);
}

GameManager* CombatFeedback::gun_station() {
    // The world is searched only while the cached reference yields nothing, so a scene without a
    // station repeats the search on every call.
    if (GameManager* gm = station_.get()) return gm;
    GameManager* gm = world().find_component<GameManager>();
    if (gm) station_ = Ref<GameManager>(gm);
    return gm;
}

void CombatFeedback::update() {
    if (!gun_station()) return;
    World& w = world();
    const CombatLog& log = combat_log(w);
    // The test is for a difference, not a count, so several hits logged between two updates give
    // one sound.
    if (log.hit_serial != heardHit_) {
        heardHit_ = log.hit_serial;
        play_alert(w, "hit_confirm");
    }
    if (log.rocket_serial != heardRocket_) {
        heardRocket_ = log.rocket_serial;
        play_alert(w, "rocket_warning");
    }
}

void CombatFeedback::on_gui() {
    World& w = world();
    GameManager* gm = gun_station();
    if (!gm || w.time_scale() == 0) return;
    const MatchState& m = match(w);
    if (m.isPause || m.MAX_HEALTH <= 0 || m.gameOver) return;
    Gui& g = gui(w);
    const float SW = float(w.screen_width()), SH = float(w.screen_height());
    const float kx = SW / kRefW, ky = SH / kRefH;
    const double now = w.time_precise();
    const CombatLog& log = combat_log(w);
    const Texture* plain = w.resources().texture("hud_plain");

    // Captions of the two score plates, above the numbers the gun station draws.
    GuiStyle caption;
    caption.font_size = int(0.022f * SH);
    caption.text_color = {1.0f, 0.85f, 0.35f, 1};
    g.label({0.12f * SW, 0.032f * SH, 0.2f * SH, 0.04f * SH}, "SCORE", caption);
    g.label({0.9f * SW, 0.032f * SH, 0.2f * SH, 0.04f * SH}, "BEST", caption);

    // The magazine above the fire button, and the reload bar under it during the lock-out.
    GuiStyle ammo;
    ammo.font_size = int(0.042f * SH);
    ammo.alignment = TextAnchor::MiddleCenter;
    const int rounds = gm->rounds_left();
    ammo.text_color = rounds <= 5 ? Color{1.0f, 0.45f, 0.3f, 1} : Color::white();
    const Rect magazine{1110 * kx, 474 * ky, 150 * kx, 34 * ky};
    g.label(magazine, std::to_string(rounds) + "/30", ammo);
    const double until = double(gm->reload_until());
    // The start keeps its fraction while the end is a whole second: a reload at 10.6 ends at
    // int(14.6) = 14, so at 12.3 the bar stands at 1.7 / 3.4, half full. The last test keeps that
    // divisor above zero.
    if (log.reload_start >= 0 && now <= until && until > log.reload_start) {
        const float f = float(std::clamp((now - log.reload_start) / (until - log.reload_start), 0.0, 1.0));
        const Rect bar{magazine.x + 10 * kx, magazine.y + magazine.height, magazine.width - 20 * kx, 7 * ky};
        g.set_color({0, 0, 0, 0.6f});
        g.draw_texture(bar, plain);
        g.set_color({1.0f, 0.8f, 0.25f, 1});
        g.draw_texture({bar.x, bar.y, bar.width * f, bar.height}, plain);
        g.set_color(Color::white());
    }

    // Hit marker over the cross-hair.
    if (log.last_hit >= 0 && now - log.last_hit < double(hitMarkerSeconds) && !m.isSnipper) {
        const float s = 0.07f * SH;
        g.draw_texture({0.5f * SW - s / 2, 0.5f * SH - s / 2, s, s},
                       w.resources().texture("hud_hitmarker"));
    }

    // Damage: edge flash and a marker toward the source, both fading.
    if (log.last_damage >= 0 && now - log.last_damage < double(damageSeconds)) {
        // With the default of one second, 0.25 s after the damage the opacity is 0.8 * 0.75 = 0.6.
        const float fade = 0.8f * (1.0f - float(now - log.last_damage) / damageSeconds);
        g.set_color({1, 1, 1, fade});
        g.draw_texture({0, 0, SW, SH}, w.resources().texture("hud_damage"));
        const Vec2 p = edge_point(bearing(w, log.damage_from), SW, SH);
        const float s = 0.05f * SH;
        g.set_color({1.0f, 0.15f, 0.1f, fade});
        g.draw_texture({p.x - s / 2, p.y - s / 2, s, s}, w.resources().texture("hud_marker"));
        g.set_color(Color::white());
    }

    // Rocket warning toward the launcher, blinking.
    if (log.last_rocket >= 0 && now - log.last_rocket < double(rocketSeconds)) {
        const double age = now - log.last_rocket;
        // Each 0.4 s cycle shows the warning for 0.28 s and hides it for 0.12 s, counted from the
        // launch so that it begins visible.
        if (std::fmod(age, 0.4) < 0.28) {
            const Vec2 p = edge_point(bearing(w, log.rocket_from), SW, SH);
            const float s = 0.065f * SH;
            g.set_color({1.0f, 0.6f, 0.05f, 1});
            g.draw_texture({p.x - s / 2, p.y - s / 2, s, s}, w.resources().texture("hud_marker"));
            GuiStyle warn;
            warn.font_size = int(0.04f * SH);
            warn.alignment = TextAnchor::MiddleCenter;
            warn.text_color = {1.0f, 0.6f, 0.05f, 1};
            // For a launcher straight behind on a 720-high screen the label would start at 648 +
            // 46.8 = 694.8; the clamp lifts it to 676.8, where its 43.2 of height just fits.
            const float ly = std::clamp(p.y + s, 0.0f, SH - 0.06f * SH);
            g.set_color(Color::white());
            g.label({std::clamp(p.x - 0.1f * SW, 0.0f, 0.8f * SW), ly, 0.2f * SW, 0.06f * SH},
                    "ROCKET", warn);
        }
    }
}

}  // namespace dg

// GameManager's gameplay HUD: textures, cross-hair, scores, health bar, sniper button and
// scope, and the game-over check of the GUI pass.
#include "gunner/GameManager.h"

#include <string>

#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

void GameManager::loadResources() {
    Resources& r = world().resources();
    texSnipper.tex = r.texture("texSnipper");
    clockBG.tex = r.texture("clockBG");
    hud1.tex = r.texture("hud1");
    hud2.tex = r.texture("hud2");
    clockFG.tex = r.texture("clockFG");
    texsnipperPointer.tex = r.texture("snipper");
}

Camera* GameManager::own_camera() const { return object().get_component<Camera>(); }

void GameManager::on_gui() {
    World& w = world();
    if (w.time_scale() == 0) return;  // frozen play (pause, lose, win panels): no HUD at all
    Gui& g = gui(w);
    g.set_skin(guiSkin);

    if (currentHealth > 0 && !match(world()).isSnipper && targetPointer) {
        const Texture* mark = crosshair_picture();
        const int tw = mark->width, th = mark->height;
        g.draw_texture({0.5f * SW - tw / 3.7f, 0.5f * SH - th / 3.4f, float(tw / 2), float(th / 2)},
                       mark);
    }
    if (!match(world()).isPause && currentHealth > 0) DrawGamePlayGUI();
    game_over_check();
}

const Texture* GameManager::crosshair_picture() {
    if (settings(world()).crosshair != CrosshairStyle::HighContrast) return targetPointer.tex;
    const bool on_enemy = targetPointer.tex == enemytargetpointer.tex;
    const Texture* t =
        world().resources().texture(on_enemy ? "crosshair_hc_enemy" : "crosshair_hc");
    return t ? t : targetPointer.tex;
}

void GameManager::game_over_check() {
    if (currentHealth > 0) return;
    Prefs& prefs = world().prefs();
    if (score > prefs.get_int(prefkeys::bestScore, prefkeys::kDefaultBestScore)) {
        prefs.set_int(prefkeys::bestScore, score);
        prefs.flush();
    }
    playerDead = true;
    match(world()).gameOver = true;
}

void GameManager::DrawGamePlayGUI() {
    World& w = world();
    Gui& g = gui(w);

    g.label({0.12f * SW, 0.07f * SH, 0.2f * SH, 0.2f * SH}, std::to_string(score),
            g.custom_style(2));
    const int best = w.prefs().get_int(prefkeys::bestScore, prefkeys::kDefaultBestScore);
    g.label({0.9f * SW, 0.07f * SH, 0.2f * SH, 0.2f * SH}, std::to_string(best), g.custom_style(2));

    // Full health shows the start value (a full bar) until the first damage arrives.
    float fraction;
    if (match(world()).MAX_HEALTH == float(INITIAL_HEALTH)) {
        fraction = currentHealth / 100;
    } else {
        currentHealth = match(world()).MAX_HEALTH;
        fraction = match(world()).MAX_HEALTH / 1000;
    }
    // Negative height: the fill covers the band just above y, inside the frame.
    g.draw_texture({0.059f * SH, 1.25f * float(btnHealthY),
                    fraction * float(btnHealthWidth) / 1.23f, -0.6f * float(btnHealthHeight)},
                   clockFG.tex);
    g.draw_texture(
        {float(btnHealthX), float(btnHealthY), float(btnHealthWidth), float(btnHealthHeight)},
        clockBG.tex);
    g.draw_texture({float(btnHealthX), 0.02f * SH, 0.2f * SW, 0.1f * SH}, hud1.tex);
    g.draw_texture({0.79f * SW, 0.02f * SH, 0.2f * SW, 0.1f * SH}, hud2.tex);

    const Rect sniper{SW - 0.15f * SH, 0.5f * SH, 0.128f * SH, 0.128f * SH};
    if (g.button(sniper, texSnipper.tex, g.custom_style(0)) && w.time() > float(timeReload))
        toggle_sniper();  // locked out while the gun reloads

    if (!match(world()).isPause && currentHealth > 0) {
        Camera* cam = own_camera();
        if (match(world()).isSnipper) {
            if (cam) cam->fieldOfView = 10;
            g.draw_texture({0, 0, SW, SH}, texsnipperPointer.tex);
            g.draw_texture(sniper, texSnipper.tex);  // keep the button visible over the scope
        } else if (cam) {
            cam->fieldOfView = 40;
        }
    }
}

}  // namespace dg

#include "frontend/SplashScreen.h"

#include "platform/gui/imgui.h"
#include "platform/loop/world.h"

namespace dg {

void SplashScreen::on_gui() {
    Gui& g = gui(world());
    g.draw_texture({0, 0, float(world().screen_width()), float(world().screen_height())},
                   splashTexture.tex);
    // Asked again in every GUI pass; the first call that comes due loads the menu and the
    // others go with the splash scene.
    invoke("LoadMenueScene", 5);
}

void SplashScreen::LoadMenueScene() { world().load_scene(1); }

}  // namespace dg

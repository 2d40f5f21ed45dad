#include "game/DesktopControls.h"

#include "gunner/GameManager.h"
#include "platform/loop/world.h"

namespace dg {

void DesktopControls::fields(FieldVisitor& v) { v.field("target", target); }

void DesktopControls::update() {
    if (!world().is_desktop_platform()) return;
    GameManager* gm = target.get();
    if (!gm) {
        gm = world().find_component<GameManager>();
        if (!gm) return;
        target = Ref<GameManager>(gm);
    }
    const InputState& in = world().input();
    // With the pointer captured the left button is the fire control.
    if (in.key("space") || (in.pointer_captured() && in.mouse_button(MouseButton::Left)))
        gm->BulletFire();
    if (in.key_down("r")) gm->ReloadWeapon();
    if (in.key_down("q")) gm->change_gun();
    if (in.key_down("f")) {
        if (gm->firing) gm->manual_Fire();
        else gm->autoFire();
    }
}

}  // namespace dg

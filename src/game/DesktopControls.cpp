#include "game/DesktopControls.h"

#include "core/Controls.h"
#include "gunner/GameManager.h"
#include "platform/loop/world.h"

namespace dg {

void DesktopControls::fields(FieldVisitor& v) { DG_FIELD(v, target); }

void DesktopControls::update() {
    if (!world().is_desktop_platform()) return;
    GameManager* gm = target.get();
    if (!gm) {
        gm = world().find_component<GameManager>();
        if (!gm) return;
        target = Ref<GameManager>(gm);
    }
    const InputState& in = world().input();
    if (overlay_open(world())) return;  // keys go to the open settings panel
    const Settings& s = settings(world());
    // With the pointer captured the left button is the fire control.
    if (action_held(in, s, KeyAction::Fire) ||
        (in.pointer_captured() && in.mouse_button(MouseButton::Left)))
        gm->BulletFire();
    if (action_down(in, s, KeyAction::Reload)) gm->ReloadWeapon();
    if (action_down(in, s, KeyAction::Gun)) gm->change_gun();
    if (action_down(in, s, KeyAction::Mode)) {
        if (gm->firing) gm->manual_Fire();
        else gm->autoFire();
    }
}

}  // namespace dg

// Keyboard shortcuts for playing at a desk: the same operations the on-screen controls call.
//   Space (held)  fires, one paced shot whenever the gun is ready (BulletFire); so does
//                 the left button while the pointer is captured (the desktop window)
//   R             reloads (ReloadWeapon)
//   Q             changes gun (change_gun)
//   F             toggles the fire mode (autoFire / manual_Fire)
// The keys are the player's bindings (settings.key.fire, .reload, .gun, .mode; the ones
// above by default), so a mouse button can fire as well. On the phone platform there is no
// keyboard and it does nothing. It sits next to the gun
// station in the level scene (content name "DesktopControls").
#pragma once

#include "platform/scene/component.h"

namespace dg {

class GameManager;

class DesktopControls : public Component {
    DG_COMPONENT(DesktopControls, "DesktopControls")
public:
    /// The gun station; when none is set, the first one in the scene.
    Ref<GameManager> target;

    void fields(FieldVisitor& v) override;
    void update() override;
};

}  // namespace dg

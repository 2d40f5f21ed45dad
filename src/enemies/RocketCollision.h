// Sits on the rocket object (and so on every flying copy of it). A contact with a surface
// tagged "Metal" removes the first "Rocket(Clone)" of the scene; a contact with the player
// ("Player") removes it too and raises RocketSoldierAI.isRocketFire, which the gunner
// answers with the explosion and the camera with a shake. Any other contact changes
// nothing: the rocket flies on until HideRocket removes it.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class RocketCollision : public Component {
    DG_COMPONENT(RocketCollision, "RocketCollision")
public:
    void on_collision(const Collision& c) override;
};

}  // namespace dg

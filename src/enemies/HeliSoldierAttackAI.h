// A ground soldier with double damage (0.08 health per frame in which its damage ray meets
// the player) and no hand on the shared fire sound; otherwise it walks, stops for the same
// death clips and fires exactly like SoldierAI. Its fields are the shared RifleSoldier ones.
#pragma once

#include "enemies/RifleSoldier.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class HeliSoldierAttackAI : public RifleSoldier {
    DG_COMPONENT(HeliSoldierAttackAI, "HeliSoldierAttackAI")
public:
    /// Health the player loses per frame in which the damage ray meets it.
    static constexpr float kDamage = 0.08f;

    const MethodTable* methods() const override;
    void update() override { ground_frame(); }

    /// One frame of fire (see soldier::attack).
    void Attack() override { fire(kDamage); }
};

}  // namespace dg

// The plain ground soldier: walks to its goal point under rigid-body physics, and once
// within `attackDist` of it faces the player, freezes its body and fires every frame (muzzle
// flash, damage ray at "Capsule"; 0.04 health per frame in which the ray meets the player).
// A shot soldier stops walking while "Daying_on_belt" or "Daying_squat" plays. Each one that
// starts mutes the shared "EnemyFireSound" for 3 seconds, and keeps it muted while the
// player is dead. Its fields are the shared RifleSoldier ones.
#pragma once

#include "enemies/RifleSoldier.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class SoldierAI : public RifleSoldier {
    DG_COMPONENT(SoldierAI, "SoldierAI")
public:
    /// Health the player loses per frame in which the damage ray meets it.
    static constexpr float kDamage = 0.04f;

    const MethodTable* methods() const override;
    void start() override;
    void update() override { ground_frame(); }

    /// One frame of fire (see soldier::attack).
    void Attack() override { fire(kDamage); }
    /// Unmutes "EnemyFireSound" (the delayed call "EnemySound", 3 s after start).
    void EnemySound();

private:
    void on_player_dead() override;
};

}  // namespace dg

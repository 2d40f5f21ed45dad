// The plain ground soldier: walks to its goal point under rigid-body physics, and once
// within `attackDist` of it faces the player, freezes its body and fires every frame (muzzle
// flash, damage ray at "Capsule"; 0.04 health per frame in which the ray meets the player).
// A shot soldier stops walking while "Daying_on_belt" or "Daying_squat" plays. Each one that
// starts mutes the shared "EnemyFireSound" for 3 seconds, and keeps it muted while the
// player is dead.
#pragma once

#include "enemies/soldier_steps.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class SoldierAI : public Component {
    DG_COMPONENT(SoldierAI, "SoldierAI")
public:
    /// Health the player loses per frame in which the damage ray meets it.
    static constexpr float kDamage = 0.04f;

    float attackDist = 0.1f;    ///< attack range, from `model` to `player`
    ObjectRef player;           ///< goal point walked to and measured to
    ObjectRef target;           ///< "Player", set in the attack stance
    ObjectRef checkHitByEnemy;  ///< "Capsule", the damage ray's aim point
    ClipRef moveAnim;           ///< walk clip (looped)
    ClipRef attackAnim;         ///< firing clip (once)
    ClipRef idleAnim;           ///< idle clip
    SoundRef zombieFootStep;    ///< kept for the content; not played here
    SoundRef zombieAttack1;     ///< kept for the content; not played here
    SoundRef zombieAttack2;     ///< kept for the content; not played here
    ObjectRef model;            ///< the animated body (this object or a child)
private:
    float tempspeed = 0;  ///< walking speed remembered at start
public:
    float localSpeed = 0.8f;           ///< units per second; 0 in the attack stance
    ComponentRefBase pauseCheck;       ///< GameManager; kept for the content
    ComponentRefBase gameManager_var;  ///< GameManager; kept for the content
    TemplateRef flame;                 ///< muzzle-flash effect copied at `posGo`
    ObjectRef rocketPostion;           ///< kept for the content; not read here
    ObjectRef posGo;                   ///< muzzle point

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void start() override;
    void update() override;

    /// One frame of fire (see soldier::attack).
    void Attack();
    /// Unmutes "EnemyFireSound" (the delayed call "EnemySound", 3 s after start).
    void EnemySound();

private:
    soldier::Parts parts_;  ///< lookup cache of the components used every frame
};

}  // namespace dg

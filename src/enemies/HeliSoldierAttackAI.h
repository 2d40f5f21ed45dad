// A ground soldier with double damage (0.08 health per frame in which its damage ray meets
// the player) and no hand on the shared fire sound; otherwise it walks, stops for the same
// death clips and fires exactly like SoldierAI.
#pragma once

#include "enemies/soldier_steps.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class HeliSoldierAttackAI : public Component {
    DG_COMPONENT(HeliSoldierAttackAI, "HeliSoldierAttackAI")
public:
    /// Health the player loses per frame in which the damage ray meets it.
    static constexpr float kDamage = 0.08f;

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

private:
    soldier::Parts parts_;  ///< lookup cache of the components used every frame
};

}  // namespace dg

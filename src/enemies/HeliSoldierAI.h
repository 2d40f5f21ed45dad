// A trooper dropped by the enemy helicopter: once switched on at the jump-out it makes for
// its landing point `player`. Every frame it is within `attackDist` of that point it stands
// (body frozen, run clip), and by its distance to `player2` it hands over to its SoldierAI
// (farther than `attackDist`), fires from where it stands (within `runDistance`), or both.
#pragma once

#include "enemies/SoldierAI.h"
#include "enemies/soldier_steps.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class HeliSoldierAI : public Component {
    DG_COMPONENT(HeliSoldierAI, "HeliSoldierAI")
public:
    /// Health the player loses per frame in which the damage ray meets it.
    static constexpr float kDamage = 0.08f;

    float attackDist = 0.1f;    ///< landing radius around `player`
    float runDistance = 0.1f;   ///< firing range, measured to `player2`
    ObjectRef player;           ///< the landing point
    ObjectRef player2;          ///< the point that decides hand-over and firing
    ObjectRef target;           ///< "Player", set when firing
    ObjectRef checkHitByEnemy;  ///< "Capsule", the damage ray's aim point
    ClipRef moveAnim;           ///< walk clip (looped)
    ClipRef attackAnim;         ///< firing clip (once)
    ClipRef idleAnim;           ///< idle clip
    ClipRef runAnim;            ///< played once landed
    SoundRef zombieFootStep;    ///< kept for the content; not played here
    SoundRef zombieAttack1;     ///< kept for the content; not played here
    SoundRef zombieAttack2;     ///< kept for the content; not played here
    ObjectRef model;            ///< the animated body (this object or a child)
private:
    float tempspeed = 0;  ///< walking speed remembered at start (not read back)
public:
    float localSpeed = 0.8f;           ///< units per second; 0 once it fires
    ComponentRefBase pauseCheck;       ///< GameManager; kept for the content
    ComponentRefBase gameManager_var;  ///< GameManager; kept for the content
    bool jump = true;                  ///< still making for the landing point; cleared for good
    TemplateRef flame;                 ///< muzzle-flash effect copied at `posGo`
    ObjectRef rocketPostion;           ///< kept for the content; not read here
    ObjectRef posGo;                   ///< muzzle point
    Ref<SoldierAI> AIScriptInvoke;     ///< takes over after landing; disabled until then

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

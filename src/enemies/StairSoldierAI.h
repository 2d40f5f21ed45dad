// The climber: goes straight up (stairs or a ladder) under rigid-body physics until it is
// within `attackDist` of its goal point, then switches on the SoldierAI of the same soldier,
// which takes over the firing. A climber that is shot while still climbing gets gravity and
// a sideways push every frame of its death clip, so it falls off.
#pragma once

#include "enemies/SoldierAI.h"
#include "enemies/soldier_steps.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class StairSoldierAI : public Component {
    DG_COMPONENT(StairSoldierAI, "StairSoldierAI")
public:
    /// Health the player would lose per hit; `Attack` is offered but the game never calls it.
    static constexpr float kDamage = 0.08f;

    float attackDist = 0.1f;    ///< hand-over range, from `model` to `player`
    float runDistance = 0.1f;   ///< kept for the content; not read here
    ObjectRef player;           ///< the top of the climb, measured to
    ObjectRef player2;          ///< kept for the content; not read here
    ObjectRef target;           ///< "Player" (only `Attack` would use it)
    ObjectRef checkHitByEnemy;  ///< "Capsule" (only `Attack` would use it)
    ClipRef moveAnim;           ///< climbing clip (looped)
    ClipRef attackAnim;         ///< firing clip (once)
    ClipRef idleAnim;           ///< idle clip
    ClipRef runAnim;            ///< kept for the content; not played here
    SoundRef zombieFootStep;    ///< kept for the content; not played here
    SoundRef zombieAttack1;     ///< kept for the content; not played here
    SoundRef zombieAttack2;     ///< kept for the content; not played here
    ObjectRef model;            ///< the animated body (this object or a child)
private:
    float tempspeed = 0;  ///< climbing speed remembered at start (not read back)
public:
    float localSpeed = 0.8f;            ///< climbing speed, units per second
    ComponentRefBase pauseCheck;        ///< GameManager; kept for the content
    ComponentRefBase gameManager_var;   ///< GameManager; kept for the content
    Ref<SoldierAI> SoldAIscriptInvoke;  ///< switched on at the top; disabled until then
    bool climbUp = true;                ///< still climbing; cleared for good at the top
    TemplateRef flame;                  ///< muzzle-flash effect copied at `posGo`
    ObjectRef rocketPostion;            ///< kept for the content; not read here
    ObjectRef posGo;                    ///< muzzle point

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void start() override;
    void update() override;

    /// One frame of fire (see soldier::attack); no code of the game calls it.
    void Attack();

private:
    soldier::Parts parts_;  ///< lookup cache of the components used every frame
};

}  // namespace dg

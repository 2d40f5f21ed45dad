// A trooper dropped by the enemy helicopter: once switched on at the jump-out it makes for
// its landing point `player` (`attackDist` is the landing radius). Every frame it is within
// `attackDist` of that point it stands (body frozen, run clip), and by its distance to
// `player2` it hands over to its SoldierAI (farther than `attackDist`), fires from where it
// stands (within `runDistance`), or both. Its walk stops for "Daying_on_back" as well.
#pragma once

#include "enemies/RifleSoldier.h"
#include "enemies/SoldierAI.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class HeliSoldierAI : public RifleSoldier {
    DG_COMPONENT(HeliSoldierAI, "HeliSoldierAI")
public:
    /// Health the player loses per frame in which the damage ray meets it.
    static constexpr float kDamage = 0.08f;

    // Listed among the shared RifleSoldier fields (see fields()).
    float runDistance = 0.1f;       ///< firing range, measured to `player2`
    ObjectRef player2;              ///< the point that decides hand-over and firing
    ClipRef runAnim;                ///< played once landed
    bool jump = true;               ///< still making for the landing point; cleared for good
    Ref<SoldierAI> AIScriptInvoke;  ///< takes over after landing; disabled until then

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void update() override;

    /// One frame of fire (see soldier::attack).
    void Attack() override { fire(kDamage); }

};

}  // namespace dg

// The climber: goes straight up (stairs or a ladder) under rigid-body physics until it is
// within `attackDist` of its goal point, then switches on the SoldierAI of the same soldier,
// which takes over the firing. A climber that is shot while still climbing ("Daying_on_belt",
// "Daying_squat" or "Daying_on_back") gets gravity and a sideways push every frame of its
// death clip, so it falls off; frames in which time stands still (a pause or result panel)
// add no push, since no physics step would take it until play resumes.
#pragma once

#include "enemies/RifleSoldier.h"
#include "enemies/SoldierAI.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class StairSoldierAI : public RifleSoldier {
    DG_COMPONENT(StairSoldierAI, "StairSoldierAI")
public:
    /// Health the player would lose per hit; `Attack` is offered but the game never calls it.
    static constexpr float kDamage = 0.08f;

    // Listed among the shared RifleSoldier fields (see fields()).
    float runDistance = 0.1f;           ///< kept for the content; not read here
    ObjectRef player2;                  ///< kept for the content; not read here
    ClipRef runAnim;                    ///< kept for the content; not played here
    Ref<SoldierAI> SoldAIscriptInvoke;  ///< switched on at the top; disabled until then
    bool climbUp = true;                ///< still climbing; cleared for good at the top

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void update() override;

    /// One frame of fire (see soldier::attack); no code of the game calls it.
    void Attack() override { fire(kDamage); }

private:
    bool on_shot_walking() override;
};

}  // namespace dg

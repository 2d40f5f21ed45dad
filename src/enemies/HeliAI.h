// The enemy helicopter's arrival: switched on by the sortie sequencer at 35 s, it flies the
// helicopter every frame towards the point `verticalDistance` below its `target`, and from
// its start raises the three timed events of the drop: "ShouldInstantiateHeliEnemy" at
// +5 s (troops to be dropped), "heliReadyToFly" at +10 s (leave) and "EnemiesJumpOut" at
// +11 s (the riders jump out). Those calls still come when the behaviour has been switched
// off in between, which the sortie relies on.
#pragma once

#include "core/MatchState.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class HeliAI : public Component {
    DG_COMPONENT(HeliAI, "HeliAI")
public:
    float verticalDistance = 0;  ///< how far below `target` the helicopter hovers
    float maxMovementSpeed = 0;  ///< units per second (see heli::flight_step)
    ObjectRef target;            ///< hover reference point
    ObjectRef helitarget;        ///< kept for the content; not read
    // heliArrival, heliEnemiesJumpOut: in the match state (core/MatchState.h)

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void start() override;
    void update() override;

    /// heliArrival off, heliDepart on (delayed call, 10 s after start).
    void heliReadyToFly();
    /// heliEnemiesJumpOut on (delayed call, 11 s after start).
    void EnemiesJumpOut();
    /// HeliScriptInvoke.shouldInstanteH_enemy on (delayed call, 5 s after start).
    void ShouldInstantiateHeliEnemy();
};

}  // namespace dg

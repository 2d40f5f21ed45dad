/*
 * Flies the helicopter out over its target and lowers the flags that the sortie sequencer polls.
 */
#include "enemies/HeliAIReturn.h"

#include "enemies/heli_flight.h"
#include "platform/loop/world.h"

namespace dg {

void HeliAIReturn::fields(FieldVisitor& v) {
    DG_FIELD(v, verticalDistance);
    DG_FIELD(v, maxMovementSpeed);
    DG_FIELD(v, target);
    v.field("heliDepart", match(world()).heliDepart, kStatic);
    DG_FIELD(v, heliChild);
}

// The request has been answered once this behaviour runs; lowering it stops the sequencer from
// repeating the swap.
void HeliAIReturn::start() { match(world()).heliDepart = false; }

void HeliAIReturn::update() {
    if (SceneObject* t = target.get()) {
        Vec3 goal = t->transform().position();
        goal.y += verticalDistance;
        Vec3 here = transform().position();
        transform().set_position(
            here + heli::flight_step(here, goal, maxMovementSpeed, world().delta_time()));
    }
    // Outside the target test, so the requests are cleared even without a target.
    match(world()).heliEnemiesJumpOut = false;
    match(world()).shouldInstanteH_enemy = false;
}

}  // namespace dg

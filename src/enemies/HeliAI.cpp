/*
 * Flies the helicopter towards a point under its target and drives the drop through shared
 * match-state flags. Start queues three delayed calls by the names listed in methods(); those
 * calls just raise or lower flags, which HeliScriptInvoke acts on in its own update. The flight
 * itself reads none of them.
 */
#include "enemies/HeliAI.h"

#include "enemies/heli_flight.h"
#include "platform/loop/world.h"

namespace dg {

void HeliAI::fields(FieldVisitor& v) {
    DG_FIELD(v, verticalDistance);
    DG_FIELD(v, maxMovementSpeed);
    DG_FIELD(v, target);
    DG_FIELD(v, helitarget);
    v.field("heliArrival", match(world()).heliArrival, kStatic);
    v.field("heliEnemiesJumpOut", match(world()).heliEnemiesJumpOut, kStatic);
}

const MethodTable* HeliAI::methods() const {
    static const MethodTable t{DG_METHOD(HeliAI, heliReadyToFly), DG_METHOD(HeliAI, EnemiesJumpOut),
                               DG_METHOD(HeliAI, ShouldInstantiateHeliEnemy)};
    return &t;
}

void HeliAI::start() {
    match(world()).heliArrival = true;
    invoke("EnemiesJumpOut", 11);
    invoke("heliReadyToFly", 10);
    invoke("ShouldInstantiateHeliEnemy", 5);
}

void HeliAI::update() {
    SceneObject* t = target.get();
    if (!t) return;
    Vec3 goal = t->transform().position();
    // With the target at height 50 and verticalDistance 20, the goal is height 30.
    goal.y -= verticalDistance;
    Vec3 here = transform().position();
    transform().set_position(here +
                             heli::flight_step(here, goal, maxMovementSpeed, world().delta_time()));
}

void HeliAI::heliReadyToFly() {
    match(world()).heliArrival = false;
    match(world()).heliDepart = true;
}

void HeliAI::EnemiesJumpOut() { match(world()).heliEnemiesJumpOut = true; }

void HeliAI::ShouldInstantiateHeliEnemy() { match(world()).shouldInstanteH_enemy = true; }

}  // namespace dg

#include "enemies/HeliAIReturn.h"

#include "enemies/heli_flight.h"
#include "platform/loop/world.h"

namespace dg {

void HeliAIReturn::fields(FieldVisitor& v) {
    v.field("verticalDistance", verticalDistance);
    v.field("maxMovementSpeed", maxMovementSpeed);
    v.field("target", target);
    v.field("heliDepart", match(world()).heliDepart, kStatic);
    v.field("heliChild", heliChild);
}

void HeliAIReturn::start() { match(world()).heliDepart = false; }

void HeliAIReturn::update() {
    if (SceneObject* t = target.get()) {
        Vec3 goal = t->transform().position();
        goal.y += verticalDistance;
        Vec3 here = transform().position();
        transform().set_position(
            here + heli::flight_step(here, goal, maxMovementSpeed, world().delta_time()));
    }
    match(world()).heliEnemiesJumpOut = false;
    match(world()).shouldInstanteH_enemy = false;
}

}  // namespace dg

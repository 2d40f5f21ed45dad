#include "enemies/RocketCollision.h"

#include "core/MatchState.h"
#include "enemies/RocketSoldierAI.h"
#include "platform/loop/world.h"

namespace dg {

void RocketCollision::on_collision(const Collision& c) {
    SceneObject* other = c.other.get();
    if (!other) return;
    // The first copy the scene search returns goes, which need not be the rocket that hit.
    if (other->compare_tag("Metal")) {
        if (ObjectRef r = world().find("Rocket(Clone)")) world().destroy(r);
    }
    if (other->compare_tag("Player")) {
        if (ObjectRef r = world().find("Rocket(Clone)")) world().destroy(r);
        match(world()).isRocketFire = true;
    }
}

}  // namespace dg

/*
 * Adds the enemy behaviour types to the registry of the given World, one call per concrete class.
 */
#include "enemies/register_enemies.h"

#include "enemies/EnemyInstantiate.h"
#include "enemies/HeliAI.h"
#include "enemies/HeliAIReturn.h"
#include "enemies/HeliBackWingSpin.h"
#include "enemies/HeliEnemyInstantiate.h"
#include "enemies/HeliMainWing.h"
#include "enemies/HeliScriptInvoke.h"
#include "enemies/HeliSoldierAI.h"
#include "enemies/HeliSoldierAttackAI.h"
#include "enemies/RocketCollision.h"
#include "enemies/RocketSoldierAI.h"
#include "enemies/SoldierAI.h"
#include "enemies/StairSoldierAI.h"
#include "platform/loop/world.h"

namespace dg {

// RifleSoldier, the base of SoldierAI and StairSoldierAI, is not added itself; only the derived
// classes are. A new behaviour needs its header included above and its own line here.
void register_enemies(World& w) {
    ComponentRegistry& r = w.registry();
    r.add<SoldierAI>();
    r.add<HeliSoldierAttackAI>();
    r.add<StairSoldierAI>();
    r.add<HeliSoldierAI>();
    r.add<RocketSoldierAI>();
    r.add<RocketCollision>();
    r.add<EnemyInstantiate>();
    r.add<HeliScriptInvoke>();
    r.add<HeliAI>();
    r.add<HeliAIReturn>();
    r.add<HeliEnemyInstantiate>();
    r.add<HeliMainWing>();
    r.add<HeliBackWingSpin>();
}

}  // namespace dg

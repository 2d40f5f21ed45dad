/*
 * Adds three gunner components to the World's registry, then puts the HUD pictures and skin into
 * its resources and calls shot_effects on it.
 */
#include "gunner/register_gunner.h"

#include "gunner/CombatFeedback.h"
#include "gunner/FPS.h"
#include "gunner/GameManager.h"
#include "gunner/ShotEffects.h"
#include "gunner/hud_textures.h"
#include "platform/loop/world.h"

namespace dg {

void register_gunner(World& w) {
    w.registry().add<GameManager>();
    w.registry().add<FPS>();
    w.registry().add<CombatFeedback>();
    register_hud_resources(w);
    shot_effects(w);
}

}  // namespace dg

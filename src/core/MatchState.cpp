/*
 * Puts the match state into the World's shared state slot, on request or at the first match()
 * call, and lists its values for a field visitor. The World owns the object; match() hands out a
 * reference to it.
 */
#include "core/MatchState.h"

#include <memory>

#include "platform/loop/world.h"

namespace dg {

void MatchState::fields(FieldVisitor& v) {
    // The names are spelled out instead of taken from the members, so renaming a member leaves its
    // reported name as it was.
    v.field("GameManager.MAX_HEALTH", MAX_HEALTH);
    v.field("GameManager.isSnipper", isSnipper);
    v.field("GameManager.isPause", isPause);
    v.field("GameInner.gamewin", gamewin);
    v.field("GameInner.gameOver", gameOver);
    v.field("GameInner.isnext", isnext);
    v.field("MainMenu.Levelselected", Levelselected);
    v.field("RocketSoldierAI.isZombieHitPlayer", isZombieHitPlayer);
    v.field("RocketSoldierAI.isRocketFire", isRocketFire);
    v.field("HeliAI.heliArrival", heliArrival);
    v.field("HeliAI.heliEnemiesJumpOut", heliEnemiesJumpOut);
    v.field("HeliAIReturn.heliDepart", heliDepart);
    v.field("HeliScriptInvoke.shouldInstanteH_enemy", shouldInstanteH_enemy);
    v.field("Menu.isQuit", isQuit);
}

void install_match_state(World& w) { w.set_shared_state(std::make_unique<MatchState>()); }

MatchState& match(World& w) {
    // Only the game sets the World's shared state, and only to a MatchState.
    if (!w.shared_state()) install_match_state(w);
    return static_cast<MatchState&>(*w.shared_state());
}

}  // namespace dg

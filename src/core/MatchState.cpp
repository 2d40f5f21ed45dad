#include "core/MatchState.h"

#include <nlohmann/json.hpp>

#include "platform/loop/world.h"

namespace dg {

void reset_match_state() {
    GameManagerStatics::MAX_HEALTH = 1000;
    GameManagerStatics::isSnipper = false;
    GameManagerStatics::isPause = false;
    GameInnerStatics::gamewin = false;
    GameInnerStatics::gameOver = false;
    GameInnerStatics::isnext = false;
    MainMenuStatics::Levelselected = 0;
    RocketSoldierAIStatics::isZombieHitPlayer = false;
    RocketSoldierAIStatics::isRocketFire = false;
    HeliAIStatics::heliArrival = false;
    HeliAIStatics::heliEnemiesJumpOut = false;
    HeliAIReturnStatics::heliDepart = false;
    HeliScriptInvokeStatics::shouldInstanteH_enemy = false;
    MenuStatics::isQuit = false;
}

namespace {
template <class T>
StaticValue value(const char* name, T* v) {
    return {name, [v](nlohmann::json& out) { out = *v; }};
}
}  // namespace

void register_match_state(World& w) {
    auto& s = w.statics();
    s.push_back(value("GameManager.MAX_HEALTH", &GameManagerStatics::MAX_HEALTH));
    s.push_back(value("GameManager.isSnipper", &GameManagerStatics::isSnipper));
    s.push_back(value("GameManager.isPause", &GameManagerStatics::isPause));
    s.push_back(value("GameInner.gamewin", &GameInnerStatics::gamewin));
    s.push_back(value("GameInner.gameOver", &GameInnerStatics::gameOver));
    s.push_back(value("GameInner.isnext", &GameInnerStatics::isnext));
    s.push_back(value("MainMenu.Levelselected", &MainMenuStatics::Levelselected));
    s.push_back(value("RocketSoldierAI.isZombieHitPlayer", &RocketSoldierAIStatics::isZombieHitPlayer));
    s.push_back(value("RocketSoldierAI.isRocketFire", &RocketSoldierAIStatics::isRocketFire));
    s.push_back(value("HeliAI.heliArrival", &HeliAIStatics::heliArrival));
    s.push_back(value("HeliAI.heliEnemiesJumpOut", &HeliAIStatics::heliEnemiesJumpOut));
    s.push_back(value("HeliAIReturn.heliDepart", &HeliAIReturnStatics::heliDepart));
    s.push_back(value("HeliScriptInvoke.shouldInstanteH_enemy", &HeliScriptInvokeStatics::shouldInstanteH_enemy));
    s.push_back(value("Menu.isQuit", &MenuStatics::isQuit));
}

}  // namespace dg

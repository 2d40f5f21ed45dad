/*
 * Makes the level's component types known to the given world's registry in a single call. It
 * creates no component itself, and a further type is not picked up here without its own line.
 */
#include "level/register_level.h"

#include "level/FailPauseComp.h"
#include "level/FirstHints.h"
#include "level/GameInner.h"
#include "level/LevelLighting.h"
#include "level/ResultsPanel.h"
#include "level/Objective_Pnl.h"
#include "level/TypingText.h"
#include "level/level_complete_analytics.h"
#include "level/money.h"
#include "platform/loop/world.h"

namespace dg {

void register_level(World& w) {
    ComponentRegistry& r = w.registry();
    r.add<GameInner>();
    r.add<LevelLighting>();
    r.add<ResultsPanel>();
    r.add<FirstHints>();
    r.add<TypingText>();
    r.add<Objective_Pnl>();
    r.add<FailPauseComp>();
    r.add<level_complete_analytics>();
    r.add<money>();
}

}  // namespace dg

/*
 * Shows the played level's number on each enable; a missing entry shows nothing.
 */
#include "level/level_complete_analytics.h"

#include "core/MatchState.h"
#include "level/level_steps.h"

namespace dg {

void level_complete_analytics::on_enable() {
    set_shown(level_entry(Levelnumber, match(world()).Levelselected), true);
}

}  // namespace dg

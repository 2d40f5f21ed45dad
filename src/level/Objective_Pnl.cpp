#include "level/Objective_Pnl.h"

#include "level/level_steps.h"
#include "platform/loop/world.h"

namespace dg {

const MethodTable* Objective_Pnl::methods() const {
    static const MethodTable t{DG_METHOD(Objective_Pnl, true_objective),
                               DG_METHOD(Objective_Pnl, pnl_off)};
    return &t;
}

void Objective_Pnl::true_objective() {
    set_shown(Pnl, true);
    set_shown(Obj_Pnl, true);
    // A second call within 3 s starts a second routine; the first one hides the panel.
    start_routine("pnl_off");
}

Routine Objective_Pnl::pnl_off() {
    co_await wait_seconds(3);
    set_shown(Pnl, false);
    set_shown(Obj_Pnl, false);
}

}  // namespace dg

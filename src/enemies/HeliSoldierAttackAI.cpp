/*
 * Makes Attack callable by name; the inherited ground_frame does the frame's work.
 */
#include "enemies/HeliSoldierAttackAI.h"

namespace dg {

const MethodTable* HeliSoldierAttackAI::methods() const {
    static const MethodTable t{DG_METHOD(HeliSoldierAttackAI, Attack)};
    return &t;
}

}  // namespace dg

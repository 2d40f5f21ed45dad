/*
 * Fills the four copy references at start, one template after another, and stops at the first
 * failed lookup.
 */
#include "enemies/HeliEnemyInstantiate.h"

#include "platform/loop/world.h"

namespace dg {

void HeliEnemyInstantiate::fields(FieldVisitor& v) {
    DG_FIELD(v, sittingEnemy);
    DG_FIELD(v, enemy1);
    DG_FIELD(v, enemy2);
    DG_FIELD(v, enemy3);
    DG_FIELD(v, enemySittingIns, kPrivate);
    DG_FIELD(v, enemyIns1, kPrivate);
    DG_FIELD(v, enemyIns2, kPrivate);
    DG_FIELD(v, enemyIns3, kPrivate);
}

void HeliEnemyInstantiate::start() {
    // The two arrays are paired by index, so their order must match: templates[2] is enemy2 and
    // its copy lands in enemyIns2.
    const TemplateRef* templates[4] = {&sittingEnemy, &enemy1, &enemy2, &enemy3};
    ObjectRef* copies[4] = {&enemySittingIns, &enemyIns1, &enemyIns2, &enemyIns3};
    for (int i = 0; i < 4; ++i) {
        ObjectRef ins = world().find("ins");  // looked up again for each copy
        if (!ins) return;                     // required content
        *copies[i] =
            world().instantiate(*templates[i], ins->transform().position(), Quat::identity());
    }
}

}  // namespace dg

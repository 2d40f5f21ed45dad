#include "enemies/HeliEnemyInstantiate.h"

#include "platform/loop/world.h"

namespace dg {

void HeliEnemyInstantiate::fields(FieldVisitor& v) {
    v.field("sittingEnemy", sittingEnemy);
    v.field("enemy1", enemy1);
    v.field("enemy2", enemy2);
    v.field("enemy3", enemy3);
    v.field("enemySittingIns", enemySittingIns, kPrivate);
    v.field("enemyIns1", enemyIns1, kPrivate);
    v.field("enemyIns2", enemyIns2, kPrivate);
    v.field("enemyIns3", enemyIns3, kPrivate);
}

void HeliEnemyInstantiate::start() {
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

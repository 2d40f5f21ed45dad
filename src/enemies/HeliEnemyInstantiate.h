// The enemy helicopter's troop drop: switched on by the sortie sequencer, its start step
// puts four troops (the seated one, then three standing ones) into the scene at the object
// named "ins", with the identity rotation. It drops once in its life.
#pragma once

#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class HeliEnemyInstantiate : public Component {
    DG_COMPONENT(HeliEnemyInstantiate, "HeliEnemyInstantiate")
public:
    TemplateRef sittingEnemy;  ///< template of the seated trooper
    TemplateRef enemy1;        ///< template of a standing trooper
    TemplateRef enemy2;        ///< template of a standing trooper
    TemplateRef enemy3;        ///< template of a standing trooper
private:
    ObjectRef enemySittingIns;  ///< copy of sittingEnemy
    ObjectRef enemyIns1;        ///< copy of enemy1
    ObjectRef enemyIns2;        ///< copy of enemy2
    ObjectRef enemyIns3;        ///< copy of enemy3
public:
    void fields(FieldVisitor& v) override;
    void start() override;
};

}  // namespace dg

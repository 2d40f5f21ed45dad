// The ground spawner ("Enemy Instantiate" in content) keeps the base camp populated: five
// troops at the origin points when it starts, the top enemy 3 s later at a fixed spot, then
// every place refilled as soon as its occupant is gone (the top enemy 4 s after its loss),
// until the spawn count `requiredinstaniate` has passed the budget `enemytoinstaniate`.
// Slots 3 to 5 pair with the origin points out of numeric order (slot 3 at
// "Enemy_Origin_pt4", slot 4 at "Enemy_Origin_pt5", slot 5 at "Enemy_Origin_pt3").
// A missing origin point (or template) is reported once in the log and its slot skipped
// each frame it is missing; the other slots go on.
#pragma once

#include <string>
#include <vector>

#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class EnemyInstantiate : public Component {
    DG_COMPONENT(EnemyInstantiate, "Enemy Instantiate")
public:
    /// Where TopEnemyInvoke puts the top enemy (world position, identity rotation).
    static constexpr Vec3 kTopEnemyPosition{-3.352f, -0.021f, -2.119f};

    TemplateRef enemy1;     ///< template of slot 1
    TemplateRef enemy2;     ///< template of slot 2
    TemplateRef enemy3;     ///< template of slot 3
    TemplateRef enemy4;     ///< template of slot 4
    TemplateRef enemy5;     ///< template of slot 5
    TemplateRef top_enemy;  ///< template of the top enemy
private:
    ObjectRef enemyIns1;    ///< live copy of slot 1
    ObjectRef enemyIns2;    ///< live copy of slot 2
    ObjectRef enemyIns3;    ///< live copy of slot 3
    ObjectRef enemyIns4;    ///< live copy of slot 4
    ObjectRef enemyIns5;    ///< live copy of slot 5
    ObjectRef enemyInsTop;  ///< live copy of the top enemy
public:
    bool startInsTopEnemy = false;  ///< a top enemy was placed; its replacement not yet scheduled
    int enemytoinstaniate = 0;      ///< the budget
    int requiredinstaniate = 0;     ///< the spawn count (5 after the first wave)
private:
    std::vector<std::string> reportedMissing;  ///< content faults already logged, once each
public:
    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void start() override;
    void update() override;

    /// Adds 1 to the spawn count and places a top enemy at the fixed spot (delayed call).
    void TopEnemyInvoke();
    /// Adds 1 to the spawn count and places a top enemy at "Enemy_Origin_pt6" (content
    /// bindings; nothing in the game calls it).
    void TopEnemyInstantiate();

private:
    /// Fills slot `i` (0..4) at its origin point; false (logged once) when the origin point
    /// or the template is missing.
    bool fill(int i);
    void report_missing(const std::string& what);
};

}  // namespace dg

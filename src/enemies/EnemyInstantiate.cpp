/*
 * Spawns enemies under a shared count, driven by whether each slot's reference is still set.
 * start() places the first wave and schedules the top enemy; update() then refills empty slots and
 * schedules top enemy replacements until the count exceeds the budget. fill() leaves the count
 * alone, so its callers keep it.
 */
#include "enemies/EnemyInstantiate.h"

#include <algorithm>

#include "platform/loop/world.h"

namespace dg {

namespace {
// Slots 3 to 5 are not in numeric order.
constexpr const char* kOrigins[5] = {"Enemy_Origin_pt1", "Enemy_Origin_pt2", "Enemy_Origin_pt4",
                                     "Enemy_Origin_pt5", "Enemy_Origin_pt3"};
}  // namespace

void EnemyInstantiate::fields(FieldVisitor& v) {
    DG_FIELD(v, enemy1);
    DG_FIELD(v, enemy2);
    DG_FIELD(v, enemy3);
    DG_FIELD(v, enemy4);
    DG_FIELD(v, enemy5);
    DG_FIELD(v, top_enemy);
    DG_FIELD(v, enemyIns1, kPrivate);
    DG_FIELD(v, enemyIns2, kPrivate);
    DG_FIELD(v, enemyIns3, kPrivate);
    DG_FIELD(v, enemyIns4, kPrivate);
    DG_FIELD(v, enemyIns5, kPrivate);
    DG_FIELD(v, enemyInsTop, kPrivate);
    DG_FIELD(v, startInsTopEnemy);
    DG_FIELD(v, enemytoinstaniate);
    DG_FIELD(v, requiredinstaniate);
    DG_FIELD(v, reportedMissing, kPrivate);
}

const MethodTable* EnemyInstantiate::methods() const {
    static const MethodTable t{DG_METHOD(EnemyInstantiate, TopEnemyInvoke),
                               DG_METHOD(EnemyInstantiate, TopEnemyInstantiate)};
    return &t;
}

// The whole message is the key, so a slot with two different faults logs each once. Without this,
// update() would repeat the line every frame, since it retries an empty slot each time.
void EnemyInstantiate::report_missing(const std::string& what) {
    if (std::find(reportedMissing.begin(), reportedMissing.end(), what) != reportedMissing.end())
        return;
    reportedMissing.push_back(what);
    world().log("Enemy Instantiate on " + object().path() + ": " + what);
}

// The slot number picks template, reference and origin together: i = 2 puts enemy3 at
// "Enemy_Origin_pt4" and logs as slot 3. Only the origin's position is used, not its rotation.
bool EnemyInstantiate::fill(int i) {
    TemplateRef* templates[5] = {&enemy1, &enemy2, &enemy3, &enemy4, &enemy5};
    ObjectRef* slots[5] = {&enemyIns1, &enemyIns2, &enemyIns3, &enemyIns4, &enemyIns5};
    const TemplateRef& t = *templates[i];
    if (!t) {
        report_missing("no template for slot " + std::to_string(i + 1) + " (enemy" +
                       std::to_string(i + 1) + "); slot skipped");
        return false;
    }
    ObjectRef origin = world().find(kOrigins[i]);
    if (!origin) {
        report_missing(std::string("no scene object named \"") + kOrigins[i] + "\"; slot " +
                       std::to_string(i + 1) + " skipped");
        return false;
    }
    *slots[i] = world().instantiate(t, origin->transform().position(), Quat::identity());
    return bool(*slots[i]);
}

void EnemyInstantiate::start() {
    if (requiredinstaniate > enemytoinstaniate) return;  // idle for good
    for (int i = 0; i < 5; ++i) fill(i);
    // Set outright, not added up: a skipped slot still counts towards the 5.
    requiredinstaniate = 5;
    invoke("TopEnemyInvoke", 3);
}

void EnemyInstantiate::update() {
    // A count equal to the budget still spawns. With a budget of 14, a frame starting at 14 with
    // three empty slots can end at 17, and the next one returns here.
    if (requiredinstaniate > enemytoinstaniate) return;
    ObjectRef* slots[5] = {&enemyIns1, &enemyIns2, &enemyIns3, &enemyIns4, &enemyIns5};
    // The budget is tested once per frame, so the last frame within it can go past it.
    for (int i = 0; i < 5; ++i) {
        if (*slots[i]) continue;
        if (fill(i)) ++requiredinstaniate;
    }
    // The flag is false until TopEnemyInvoke has run, so the wait for the first top enemy
    // schedules no second one.
    if (!enemyInsTop && startInsTopEnemy) {
        invoke("TopEnemyInvoke", 4);
        startInsTopEnemy = false;  // one replacement per top enemy
    }
}

// Does not test the budget, so a call already scheduled still places its enemy. Setting the flag
// lets update() schedule the next replacement.
void EnemyInstantiate::TopEnemyInvoke() {
    ++requiredinstaniate;
    enemyInsTop = world().instantiate(top_enemy, kTopEnemyPosition, Quat::identity());
    startInsTopEnemy = true;
}

// Leaves startInsTopEnemy as it is, unlike TopEnemyInvoke, and counts only once the origin is
// found.
void EnemyInstantiate::TopEnemyInstantiate() {
    ObjectRef origin = world().find("Enemy_Origin_pt6");
    if (!origin) {
        report_missing("no scene object named \"Enemy_Origin_pt6\"; no top enemy placed");
        return;
    }
    ++requiredinstaniate;
    enemyInsTop = world().instantiate(top_enemy, origin->transform().position(), Quat::identity());
}

}  // namespace dg

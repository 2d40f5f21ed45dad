// The four rifle soldiers list their fields in their declared orders: the shared ones with
// each variant's own in between (the order the content and the state dumps follow).
#include "enemies/HeliSoldierAI.h"
#include "enemies/HeliSoldierAttackAI.h"
#include "enemies/SoldierAI.h"
#include "enemies/StairSoldierAI.h"

#include <gtest/gtest.h>

#include "support/field_names.h"

namespace dg {
namespace {

using Names = std::vector<std::string>;

// The components are built on their own, without a scene, and their field lists are compared as
// whole vectors, so a missing, extra, renamed or moved field fails the test.
TEST(RifleSoldier, EachVariantListsItsFieldsInDeclaredOrder) {
    // SoldierAI and HeliSoldierAttackAI share this list of 18 names; the other two lists contain
    // the same names in the same relative order, with five more each.
    const Names ground = {"attackDist", "player", "target", "checkHitByEnemy", "moveAnim",
                          "attackAnim", "idleAnim", "zombieFootStep", "zombieAttack1",
                          "zombieAttack2", "model", "-tempspeed", "localSpeed", "pauseCheck",
                          "gameManager_var", "flame", "rocketPostion", "posGo"};
    // The extras here are runDistance, player2 and runAnim among the shared names, and
    // SoldAIscriptInvoke and climbUp just before flame.
    const Names stair = {"attackDist", "runDistance", "player", "player2", "target",
                         "checkHitByEnemy", "moveAnim", "attackAnim", "idleAnim", "runAnim",
                         "zombieFootStep", "zombieAttack1", "zombieAttack2", "model",
                         "-tempspeed", "localSpeed", "pauseCheck", "gameManager_var",
                         "SoldAIscriptInvoke", "climbUp", "flame", "rocketPostion", "posGo"};
    // The first three extras are where the climber has them, but jump stands alone before flame
    // and AIScriptInvoke comes last, after posGo.
    const Names heli = {"attackDist", "runDistance", "player", "player2", "target",
                        "checkHitByEnemy", "moveAnim", "attackAnim", "idleAnim", "runAnim",
                        "zombieFootStep", "zombieAttack1", "zombieAttack2", "model",
                        "-tempspeed", "localSpeed", "pauseCheck", "gameManager_var", "jump",
                        "flame", "rocketPostion", "posGo", "AIScriptInvoke"};
    SoldierAI soldier;
    HeliSoldierAttackAI attacker;
    StairSoldierAI climber;
    HeliSoldierAI trooper;
    EXPECT_EQ(test::FieldNames::of(soldier), ground);
    EXPECT_EQ(test::FieldNames::of(attacker), ground);
    EXPECT_EQ(test::FieldNames::of(climber), stair);
    EXPECT_EQ(test::FieldNames::of(trooper), heli);
}

}  // namespace
}  // namespace dg

// The match state belongs to its World: it outlives scene loads, a second World does not see
// it, and the report lists it under the owners' names.
#include "core/MatchState.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/reflect/dump.h"
#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

TEST(MatchState, SurvivesASceneLoadAndStaysWithItsWorld) {
    TestWorld t;
    t.load_scene(2);
    // match() must hand out a reference to the world's own state, or these writes would be lost
    // before the scene changes.
    match(t.world()).isSnipper = true;
    match(t.world()).Levelselected = 3;
    t->load_scene(1);
    t.step();
    EXPECT_EQ(t->scene_index(), 1);
    EXPECT_TRUE(match(t.world()).isSnipper);
    EXPECT_EQ(match(t.world()).Levelselected, 3);

    // Created while the first world is still alive with its values changed, so state shared
    // between worlds would show up here.
    TestWorld other;
    EXPECT_FALSE(match(other.world()).isSnipper) << "a new world starts at the start values";
    EXPECT_EQ(match(other.world()).Levelselected, 0);
}

TEST(MatchState, ReportNamesAndStartValuesAndResetGoesBackToThem) {
    // Compared as a whole, so a field added to the report, renamed or dropped fails the test until
    // this table is updated.
    const nlohmann::json start = {
        {"GameManager.MAX_HEALTH", 1000.0},
        {"GameManager.isSnipper", false},
        {"GameManager.isPause", false},
        {"GameInner.gamewin", false},
        {"GameInner.gameOver", false},
        {"GameInner.isnext", false},
        {"MainMenu.Levelselected", 0},
        {"RocketSoldierAI.isZombieHitPlayer", false},
        {"RocketSoldierAI.isRocketFire", false},
        {"HeliAI.heliArrival", false},
        {"HeliAI.heliEnemiesJumpOut", false},
        {"HeliAIReturn.heliDepart", false},
        {"HeliScriptInvoke.shouldInstanteH_enemy", false},
        {"Menu.isQuit", false},
    };
    World w;
    MatchState& m = match(w);
    nlohmann::json dumped;
    dump_fields(m, dumped);
    EXPECT_EQ(dumped, start);

    // 12.5 has an exact binary form, so the float compares equal to the double in the report.
    m.MAX_HEALTH = 12.5f;
    m.gamewin = m.heliDepart = m.isQuit = true;
    m.Levelselected = 4;
    dump_fields(m, dumped);
    EXPECT_EQ(dumped["GameManager.MAX_HEALTH"], 12.5);
    EXPECT_EQ(dumped["HeliAIReturn.heliDepart"], true);
    // Resets through the same reference that was changed. The report must then match the full
    // start table again, including fields this test never touched.
    m.reset();
    dump_fields(m, dumped);
    EXPECT_EQ(dumped, start);
}

}  // namespace
}  // namespace dg

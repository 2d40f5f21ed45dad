// The ground spawner: the first wave and its slot pairing, the top enemy's timers, refills,
// the budget with its overshoot, and a missing origin point.
#include "enemies/EnemyInstantiate.h"

#include <algorithm>
#include <map>

#include "enemies/enemy_scene.h"

namespace dg {
namespace {

using namespace test::enemies;
using test::TestWorld;

/// Origin points 1 to 6 at (i, 0, 10 i); troop templates "E1".."E5" and "Top".
void load_spawner(TestWorld& t, int budget, bool startInsTopEnemy = false,
                  const char* skip_origin = nullptr) {
    for (const char* n : {"E1", "E2", "E3", "E4", "E5", "Top"}) add_template(t, json{{"name", n}});
    json objs = json::array();
    for (int i = 1; i <= 6; ++i) {
        std::string name = "Enemy_Origin_pt" + std::to_string(i);
        if (skip_origin && name == skip_origin) continue;
        objs.push_back(point(name, {float(i), 0, 10.0f * i}));
    }
    json sp = {{"type", "Enemy Instantiate"},
               {"enemytoinstaniate", budget},
               {"startInsTopEnemy", startInsTopEnemy}};
    for (int i = 1; i <= 5; ++i)
        sp["enemy" + std::to_string(i)] = {{"template", "E" + std::to_string(i)}};
    sp["top_enemy"] = {{"template", "Top"}};
    objs.push_back(json{{"name", "Spawner"}, {"components", json::array({sp})}});
    t.load(json{{"objects", objs}}.dump());
}

// A running total, not the number alive: it stays put when a troop is lost and rises by one when
// the replacement arrives.
int count(TestWorld& t) { return t.fields("Spawner", "Enemy Instantiate")["requiredinstaniate"]; }

// Matches the exact name with the copy suffix, so templates and other slots are left out. The list
// is empty when no such copy lives, so a caller that takes element 0 must know that one does.
std::vector<ObjectRef> copies(TestWorld& t, const std::string& name) {
    std::vector<ObjectRef> out;
    t->walk_scene([&](SceneObject& o) {
        if (o.name() == name + "(Clone)") out.push_back(o.ref());
    });
    return out;
}

TEST(EnemyInstantiate, FirstWaveAtTheOriginPointsWithTheSlotPairing) {
    TestWorld t;
    load_spawner(t, 100);
    t.step();
    // slot -> origin point number: 1-1, 2-2, 3-4, 4-5, 5-3
    std::map<std::string, int> origin = {{"E1", 1}, {"E2", 2}, {"E3", 4}, {"E4", 5}, {"E5", 3}};
    for (auto& [tpl, pt] : origin) {
        auto c = copies(t, tpl);
        ASSERT_EQ(c.size(), 1u) << tpl;
        Vec3 p = c[0]->transform().position();
        // The point's number gives the whole position: slot 3 enters at point 4, so E3 must stand
        // at (4, 0, 40). Exact comparison works because these small whole numbers have exact float
        // values.
        EXPECT_EQ(p, (Vec3{float(pt), 0, 10.0f * pt})) << tpl << " at Enemy_Origin_pt" << pt;
        EXPECT_EQ(c[0]->transform().rotation(), Quat::identity());
    }
    EXPECT_EQ(count(t), 5);
    EXPECT_TRUE(copies(t, "Top").empty());
    // With the first step this ends just short of 3 s, and the next 0.2 s crosses it, which pins
    // the timer from both sides.
    t.run_for(2.9f);
    EXPECT_TRUE(copies(t, "Top").empty());
    t.run_for(0.2f);
    auto top = copies(t, "Top");
    ASSERT_EQ(top.size(), 1u) << "the top enemy 3 s after the start";
    Vec3 p = top[0]->transform().position();
    EXPECT_NEAR(p.x, -3.352f, 1e-5f);
    EXPECT_NEAR(p.y, -0.021f, 1e-5f);
    EXPECT_NEAR(p.z, -2.119f, 1e-5f);
    EXPECT_EQ(count(t), 6);
    EXPECT_EQ(t.fields("Spawner", "Enemy Instantiate")["startInsTopEnemy"], true);
}

TEST(EnemyInstantiate, TroopsLostInOneFrameAreAllReplacedInTheNext) {
    TestWorld t;
    load_spawner(t, 100);
    // Waiting past 3 s brings the top enemy in first, so the total is a settled 6 and a later rise
    // comes from the refills.
    t.run_for(3.1f);
    ObjectRef a = copies(t, "E2")[0], b = copies(t, "E5")[0];
    t->destroy(a);
    t->destroy(b);
    t.step();  // removed at the end of this frame
    EXPECT_TRUE(copies(t, "E2").empty());
    // Both troops were still in the scene when the spawner ran in this frame, so nothing was
    // refilled yet; the next frame finds both slots empty and takes the total from 6 to 8.
    EXPECT_EQ(count(t), 6);
    t.step();
    ASSERT_EQ(copies(t, "E2").size(), 1u);
    ASSERT_EQ(copies(t, "E5").size(), 1u);
    EXPECT_EQ(copies(t, "E5")[0]->transform().position(), (Vec3{3, 0, 30})) << "slot 5 at pt3";
    EXPECT_EQ(count(t), 8);
}

TEST(EnemyInstantiate, ABudgetBelowFiveGivesTheFirstWaveAndOneTopEnemyOnly) {
    TestWorld t;
    // The budget does not limit the first wave or the first top enemy: 5 + 1 = 6 are sent against
    // a budget of 3. After that 6 exceeds 3 and losses stay unfilled.
    load_spawner(t, 3);
    t.run_for(3.1f);
    EXPECT_EQ(copies(t, "Top").size(), 1u);
    EXPECT_EQ(count(t), 6);
    t->destroy(copies(t, "E1")[0]);
    t->destroy(copies(t, "Top")[0]);
    t.run_for(6);
    EXPECT_TRUE(copies(t, "E1").empty()) << "no refill";
    EXPECT_TRUE(copies(t, "Top").empty()) << "no replacement top enemy";
    EXPECT_EQ(count(t), 6);
}

TEST(EnemyInstantiate, TheTopEnemyIsReplacedFourSecondsAfterEachLoss) {
    TestWorld t;
    load_spawner(t, 100);
    t.run_for(3.1f);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int before = count(t);
        t->destroy(copies(t, "Top")[0]);
        t.step(2);  // gone, and the loss noticed
        EXPECT_EQ(t.fields("Spawner", "Enemy Instantiate")["startInsTopEnemy"], false);
        t.run_for(3.9f);
        EXPECT_TRUE(copies(t, "Top").empty());
        t.run_for(0.2f);
        EXPECT_EQ(copies(t, "Top").size(), 1u);
        EXPECT_EQ(count(t), before + 1);
    }
}

TEST(EnemyInstantiate, StartInsTopEnemyInContentSchedulesAnExtraTopEnemy) {
    TestWorld t;
    // With the flag set and no top enemy present, the start looks like a loss and begins the 4 s
    // delay beside the regular 3 s timer. Hence 5 + 2 = 7 at 4.1 s.
    load_spawner(t, 100, true);
    t.run_for(3.1f);
    ASSERT_EQ(copies(t, "Top").size(), 1u);
    ObjectRef first = copies(t, "Top")[0];
    t.run_for(1.0f);
    auto tops = copies(t, "Top");
    ASSERT_EQ(tops.size(), 2u) << "a second one at 4 s";
    ObjectRef second = tops[0] == first ? tops[1] : tops[0];
    EXPECT_EQ(count(t), 7);
    // Only the later copy is tracked: losing the first schedules nothing.
    t->destroy(first);
    t.run_for(5);
    EXPECT_EQ(copies(t, "Top").size(), 1u);
    t->destroy(second);
    t.run_for(4.2f);
    EXPECT_EQ(copies(t, "Top").size(), 1u);
    EXPECT_EQ(count(t), 8);
}

TEST(EnemyInstantiate, TheLastFrameWithinTheBudgetMayOvershootIt) {
    TestWorld t;
    load_spawner(t, 6);
    t.run_for(3.1f);
    ASSERT_EQ(count(t), 6);
    for (const char* n : {"E1", "E2", "E3", "E4", "E5"}) t->destroy(copies(t, n)[0]);
    t.step(2);
    EXPECT_EQ(count(t), 11) << "all five refilled in one frame: 6 is within the budget of 6";
    for (const char* n : {"E1", "E2"}) t->destroy(copies(t, n)[0]);
    // One frame removes the two, and the later ones would refill them if 11 still counted as
    // within 6.
    t.step(3);
    EXPECT_TRUE(copies(t, "E1").empty());
    EXPECT_EQ(count(t), 11);
}

TEST(EnemyInstantiate, ACountAboveTheBudgetAtStartKeepsItIdle) {
    TestWorld t;
    for (const char* n : {"E1", "E2", "E3", "E4", "E5", "Top"}) add_template(t, json{{"name", n}});
    // Point 1 and slot 1 both exist, so E1 is held back by the total alone: 1 is above the budget
    // of 0. Five seconds also pass the 3 s timer, which sends no top enemy either.
    t.load(R"({"objects": [{"name": "Enemy_Origin_pt1"},
      {"name": "Spawner", "components": [{"type": "Enemy Instantiate", "enemytoinstaniate": 0,
        "requiredinstaniate": 1, "enemy1": {"template": "E1"}, "top_enemy": {"template": "Top"}}]}]})");
    t.run_for(5);
    EXPECT_TRUE(copies(t, "E1").empty());
    EXPECT_TRUE(copies(t, "Top").empty());
}

TEST(EnemyInstantiate, AMissingOriginPointIsLoggedOnceAndItsSlotSkipped) {
    TestWorld t;
    load_spawner(t, 100, false, "Enemy_Origin_pt4");
    t.run_for(1);
    EXPECT_TRUE(copies(t, "E3").empty()) << "slot 3 enters at pt4";
    for (const char* n : {"E1", "E2", "E4", "E5"}) EXPECT_EQ(copies(t, n).size(), 1u) << n;
    // Four troops stand here yet the total is 5, so the first wave counts as five even with a slot
    // skipped, and the failed tries since then add nothing. The late E3 then makes it 6.
    EXPECT_EQ(count(t), 5);
    const auto& log = t.log();
    long lines = std::count_if(log.begin(), log.end(), [](const std::string& l) {
        return l.find("\"Enemy_Origin_pt4\"") != std::string::npos;
    });
    EXPECT_EQ(lines, 1);
    // The point turns up: the slot fills in the next frame.
    t->create_object("Enemy_Origin_pt4")->transform().set_position({7, 0, 7});
    // A failed lookup is not final: the spawner tries the name again, so one frame after the point
    // appears is enough.
    t.step();
    ASSERT_EQ(copies(t, "E3").size(), 1u);
    EXPECT_EQ(copies(t, "E3")[0]->transform().position(), (Vec3{7, 0, 7}));
    EXPECT_EQ(count(t), 6);
}

}  // namespace
}  // namespace dg

// The enemy helicopter's sortie as a whole: the timetable, the flags in their frames, a
// pause of a minute, and a stuck troop-drop request carried into the next level scene.
#include "enemies/HeliScriptInvoke.h"

#include "enemies/HeliAI.h"
#include "enemies/HeliAIReturn.h"
#include "enemies/HeliEnemyInstantiate.h"
#include "enemies/HeliSoldierAI.h"
#include "enemies/enemy_scene.h"
#include "platform/audio/audio.h"

namespace dg {
namespace {

using namespace test::enemies;
using test::TestWorld;

/// A helicopter "Heli" high above the camp with the sequencer, the two flight behaviours
/// (disabled), the troop spawner (disabled) and four riders whose HeliSoldierAI is
/// disabled; troop templates "T1".."T4" and the drop point "ins".
std::string sortie_scene() {
    // Arrival aims 5 below HoverTarget, at y = 15, from a start at y = 60, and departure aims 30
    // above ExitTarget, at (200, 30, 0). So arriving shows as falling y and leaving as rising x.
    json objs = json::array({point("HoverTarget", {0, 20, 0}), point("ExitTarget", {200, 0, 0}),
                             point("ins", {0, 0, 5}), point("Land", {0, 0, 0})});
    json heli = {{"name", "Heli"}, {"position", vec({0, 60, -100})}};
    json comps = json::array();
    comps.push_back(json{{"type", "AudioSource"}, {"play_on_awake", false}});
    comps.push_back(json{{"type", "HeliAI"},
                         {"enabled", false},
                         {"verticalDistance", 5},
                         {"maxMovementSpeed", 20},
                         {"target", obj_ref("HoverTarget")}});
    comps.push_back(json{{"type", "HeliAIReturn"},
                         {"enabled", false},
                         {"verticalDistance", 30},
                         {"maxMovementSpeed", 20},
                         {"target", obj_ref("ExitTarget")}});
    json spawner = {{"type", "HeliEnemyInstantiate"}, {"enabled", false}};
    const char* slots[] = {"sittingEnemy", "enemy1", "enemy2", "enemy3"};
    for (int i = 0; i < 4; ++i) spawner[slots[i]] = {{"template", "T" + std::to_string(i + 1)}};
    comps.push_back(spawner);
    json seq = {
        {"type", "HeliScriptInvoke"},
        {"ArrivingScript", {{"ref", "Heli"}, {"component", "HeliAI"}}},
        {"DepartingScript", {{"ref", "Heli"}, {"component", "HeliAIReturn"}}},
        {"heliEnemyInstantiation", {{"ref", "Heli"}, {"component", "HeliEnemyInstantiate"}}},
        {"enemyHeliAudio", {{"sound", "heli_engine"}}}};
    // The order just pairs each field with a rider child: Rider2 goes to
    // heliStandingEnemy2ScriptOn and Rider3 to heliStandingEnemy1ScriptOn. The test asks for all
    // four together, so the pairing does not affect its result.
    const char* riders[] = {"heliSittingEnemyScriptOn", "heliStandingEnemy2ScriptOn",
                            "heliStandingEnemy1ScriptOn", "heliStandingEnemy3ScriptOn"};
    json children = json::array();
    for (int i = 0; i < 4; ++i) {
        std::string name = "Rider" + std::to_string(i + 1);
        seq[riders[i]] = {{"ref", "Heli/" + name}, {"component", "HeliSoldierAI"}};
        json ai = soldier_fields("HeliSoldierAI", "Heli/" + name, "Land", 0.5f);
        ai["enabled"] = false;
        json rider = make_soldier(name, {float(i), 0, 0}, {ai}, false, "HeliStandingEnemy");
        // Erasing index 0 relies on make_soldier listing the rigid body first among the
        // components.
        rider["components"].erase(0);  // riders sit in the cabin: no rigid body of their own
        children.push_back(rider);
    }
    // The sequencer goes in after the loop because push_back copies the value; added earlier, it
    // would lack the four rider references.
    comps.push_back(seq);
    heli["components"] = comps;
    heli["children"] = children;
    objs.push_back(heli);
    return json{{"objects", objs}}.dump();
}

void load_sortie(TestWorld& t) {
    add_flash(t);
    // The templates belong to the test world rather than to the scene, so they outlive clear_scene
    // and a later load of sortie_scene can use them again.
    for (int i = 1; i <= 4; ++i) add_template(t, json{{"name", "T" + std::to_string(i)}});
    t.load(sortie_scene());
}

HeliAI& arrival(TestWorld& t) { return *t.find("Heli")->get_component<HeliAI>(); }
HeliAIReturn& departure(TestWorld& t) { return *t.find("Heli")->get_component<HeliAIReturn>(); }
int troops(TestWorld& t) {
    int n = 0;
    t->walk_scene([&](SceneObject& o) {
        for (const char* c : {"T1(Clone)", "T2(Clone)", "T3(Clone)", "T4(Clone)"})
            n += o.name() == c;
    });
    return n;
}
// True only with all four on, so a false result means that at least one rider is still off.
bool riders_on(TestWorld& t) {
    for (int i = 1; i <= 4; ++i)
        if (!t.path("Heli/Rider" + std::to_string(i))->get_component<HeliSoldierAI>()->enabled())
            return false;
    return true;
}

TEST(HeliScriptInvoke, TheTimetableAndAPauseOfAMinuteAt38Seconds) {
    for (float pause : {0.0f, 60.0f}) {
        SCOPED_TRACE(pause);
        TestWorld t;
        load_sortie(t);
        const AudioLog& sounds = t->system<AudioSystem>()->play_log();
        auto run_to = [&](float game_seconds) {
            // The small tolerance keeps rounding in the summed frame times from adding an extra
            // frame.
            while (t->time() < game_seconds - 1e-4f) {
                // The pause happens once per run: after it real time is about 98 s, so the second
                // comparison fails from then on, though game time is still about 38. The call that
                // passes 38 is run_to(39.9f).
                if (pause > 0 && t->time() >= 38 && t->real_time() < 38 + pause) {
                    t->set_time_scale(0);
                    t.run_for(pause);
                    t->set_time_scale(1);
                    EXPECT_NEAR(t->time(), 38, 0.05f) << "the game clock stood still";
                }
                t.step();
            }
        };
        Vec3 start = t.find("Heli")->transform().position();
        // The checks bracket each event by 0.1 s: 34.9 and 35.1 around the start at 35 s, and
        // likewise around 40 s and 45 s.
        run_to(34.9f);
        EXPECT_FALSE(arrival(t).enabled());
        EXPECT_EQ(sounds.count("heli_engine"), 0u);
        EXPECT_EQ(t.find("Heli")->transform().position(), start);
        run_to(35.1f);
        EXPECT_TRUE(arrival(t).enabled());
        EXPECT_TRUE(match(t.world()).heliArrival);
        ASSERT_EQ(sounds.count("heli_engine"), 1u);
        EXPECT_NEAR(sounds.last("heli_engine")->time, 35, 0.05);
        EXPECT_FLOAT_EQ(sounds.last("heli_engine")->volume, 2.0f);
        run_to(39.9f);
        EXPECT_EQ(troops(t), 0);
        EXPECT_LT(t.find("Heli")->transform().position().y, start.y) << "flying in";
        run_to(40.1f);
        EXPECT_EQ(troops(t), 4) << "dropped at ins";
        // With the pause, 40.1 s of game time is 100.1 s of real time, so the drop follows the
        // game clock.
        EXPECT_NEAR(t->real_time(), 40.1 + pause, 0.05) << "every later step a minute later";
        run_to(44.9f);
        EXPECT_TRUE(arrival(t).enabled());
        EXPECT_FALSE(departure(t).enabled());
        run_to(45.1f);
        EXPECT_FALSE(arrival(t).enabled());
        EXPECT_TRUE(departure(t).enabled());
        EXPECT_FALSE(match(t.world()).heliArrival);
        // The departure has already run its start by 45.1 s, so this flag is down again when
        // looked at from outside; the enabled states above are what show that the handover took
        // place.
        EXPECT_FALSE(match(t.world()).heliDepart) << "cleared by the departure's start";
        EXPECT_FALSE(match(t.world()).shouldInstanteH_enemy) << "cleared by the departure";
        EXPECT_FALSE(riders_on(t));
        run_to(46.1f);
        EXPECT_TRUE(riders_on(t)) << "the sequencer saw the jump-out before it was cleared";
        EXPECT_FALSE(match(t.world()).heliEnemiesJumpOut);
        Vec3 p = t.find("Heli")->transform().position();
        run_to(50);
        EXPECT_GT(t.find("Heli")->transform().position().x, p.x) << "leaving";
        run_to(60);
        EXPECT_EQ(sounds.count("heli_engine"), 1u) << "played once";
        EXPECT_EQ(troops(t), 4);
    }
}

TEST(HeliScriptInvoke, AStuckDropRequestDropsTroopsAtOnceInTheNextLevelScene) {
    TestWorld t;
    load_sortie(t);
    // Between the drop at 40 s and the departure at 45 s the request is still up, since the
    // departure is what clears it.
    t.run_for(42);  // left between the drop request and the departure
    ASSERT_TRUE(match(t.world()).shouldInstanteH_enemy);
    // This removes the objects, the first four troops included, but the shared match values stay,
    // so the request is still raised when the new sequencer starts. The four troops counted below
    // are therefore new ones.
    t->clear_scene();
    t.load(sortie_scene());
    t.step(2);  // frame 1: the sequencer enables the spawner; frame 2: its start drops
    EXPECT_EQ(troops(t), 4);
    ObjectRef first = t.find("T1(Clone)");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->transform().position(), t.find("ins")->transform().position());
    EXPECT_FALSE(arrival(t).enabled()) << "long before its own 35 s";
}

}  // namespace
}  // namespace dg

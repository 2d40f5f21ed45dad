// The rocket trooper and its rocket with real physics: the 10-second firing cycle, the
// health cost per launch, pause and death, the rocket's contacts, the first-trooper lookups.
#include "enemies/RocketSoldierAI.h"

#include "enemies/enemy_scene.h"
#include "platform/anim/renderers.h"
#include "platform/audio/audio.h"

namespace dg {
namespace {

using namespace test::enemies;
using test::TestWorld;

// The soldiers look the trooper up by this name, so the tests place it in the scene already named
// like a spawned copy.
constexpr const char* kTrooper = "Marine_Troop_RocketGun(Clone)";

/// A rocket soldier `name` at `at` walking to `goal`, with a rocket object "Rocket" (trail,
/// contact behaviour) and a launch point "Launch" in front of it above its head.
json rocket_soldier(const std::string& name, Vec3 at, const std::string& goal, int rockets = 1) {
    // The field called player takes the goal the soldier walks to. The station it turns to and
    // fires at is a separate object in the scene.
    json ai = {{"type", "RocketSoldierAI"},
               {"player", obj_ref(goal)},
               {"model", obj_ref(name)},
               {"rocketPostion", obj_ref(name + "/Launch")},
               {"moveAnim", {{"clip", "Walk"}}},
               {"attackAnim", {{"clip", "Fire"}}},
               {"dieAnim", {{"clip", "Die"}}},
               {"IdleAnim", {{"clip", "Idle"}}},
               {"zombieFootStep", {{"sound", "footsteps"}}}};
    json s = make_soldier(name, at, {ai, json{{"type", "AudioSource"}, {"play_on_awake", false}}});
    // The rocket starts with neither rigid body nor collider: the soldier adds them at the first
    // launch, which the equipping test checks.
    json rocket = {{"name", "Rocket"},
                   {"position", vec({0.3f, 1.4f, 0.3f})},
                   {"components", json::array({json{{"type", "TrailRenderer"}},
                                               json{{"type", "RocketCollision"}}})}};
    s["children"].push_back(point("Launch", {0, 1.5f, 1}));
    if (rockets == 1) {
        s["children"].push_back(rocket);
    } else {
        json pod = point("Pod", {});
        // Several rockets hang under a Pod and share one name; a single one is a direct child, so
        // that its path is the trooper's name plus /Rocket.
        for (int i = 0; i < rockets; ++i) pod["children"].push_back(rocket);
        s["children"].push_back(pod);
    }
    return s;
}

/// The trooper at the origin, its goal 5 ahead (exactly its range), the player's station
/// `player_z` ahead, and optionally a block tagged `block_tag` in the rocket's path.
void load_range(TestWorld& t, float player_z = 40, const char* block_tag = nullptr,
                int rockets = 1) {
    add_flash(t);
    json objs = json::array({player_station({0, 2, player_z}), capsule({0, 2, player_z}),
                             point("Goal", {0, 0, 5}),
                             rocket_soldier(kTrooper, {0, 0, 0}, "Goal", rockets)});
    // The block's front face is at z = 5.5 and it covers heights 0 to 4, so a rocket launched at
    // height 1.5 and flying forwards runs into it.
    if (block_tag)
        objs.push_back(json{{"name", "Block"},
                            {"tag", block_tag},
                            {"position", vec({0, 2, 6})},
                            {"components", json::array({json{{"type", "BoxCollider"},
                                                             {"size", vec({4, 4, 1})}}})}});
    t.load(json{{"objects", objs}}.dump());
}

int flying_rockets(TestWorld& t) {
    int n = 0;
    t->walk_scene([&](SceneObject& o) { n += o.name() == "Rocket(Clone)"; });
    return n;
}

TEST(RocketSoldierAI, FirstRocketAtOnceInRangeThenEveryTenSeconds) {
    TestWorld t;
    load_range(t);
    t.step();
    EXPECT_FLOAT_EQ(health(t), 999.0f) << "launched in the first frame in range";
    EXPECT_EQ(flying_rockets(t), 1);
    EXPECT_TRUE(body(t, kTrooper).frozen());
    t.run_for(1.85f);
    EXPECT_EQ(flying_rockets(t), 1);
    t.run_for(0.2f);
    EXPECT_EQ(flying_rockets(t), 0) << "HideRocket 2 s after the launch";
    // Counted from the launch this reaches 9.95 s, so the second charge is not yet due; the next
    // 0.1 s takes it to 10.05 s.
    t.run_for(7.9f);
    EXPECT_FLOAT_EQ(health(t), 999.0f);
    t.run_for(0.1f);
    EXPECT_FLOAT_EQ(health(t), 998.0f) << "10 s later";
    t.run_for(10.0f);
    EXPECT_FLOAT_EQ(health(t), 997.0f);
    EXPECT_FALSE(match(t.world()).isRocketFire) << "nothing was hit";
}

TEST(RocketSoldierAI, ContactsByTagAndOneHealthPerLaunchHitOrMiss) {
    struct Case {
        float player_z;
        const char* block;  // tag of a block in the rocket's path
        bool removed_on_contact;
        bool rocket_fire;
    } cases[] = {{6, nullptr, true, true},
                 {40, "Metal", true, false},
                 {40, "Untagged", false, false},
                 {40, "Enemy1", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block ? c.block : "Player");
        TestWorld t;
        load_range(t, c.player_z, c.block);
        t.step();
        // The reference is taken in the launch frame and turns empty once the copy is removed.
        // Looking at it at 1.5 s and again at 2.1 s tells removal by contact from removal by the 2
        // s timer.
        ObjectRef r = t.find("Rocket(Clone)");
        ASSERT_TRUE(r);
        t.run_for(1.5f);  // the rocket reaches z = 6 after about a second
        EXPECT_EQ(!r, c.removed_on_contact);
        // A station 6 ahead is the one case that raises the flag. Metal removes the rocket too but
        // leaves the flag down, and the other two tags do neither.
        EXPECT_EQ(match(t.world()).isRocketFire, c.rocket_fire);
        EXPECT_FLOAT_EQ(health(t), 999.0f) << "a hit costs nothing more";
        t.run_for(0.6f);
        EXPECT_FALSE(r) << "gone by 2 s in every case";
    }
}

TEST(RocketSoldierAI, PauseOrDeathCancelsTheCycleAndResumingLaunchesAtOnce) {
    for (bool by_death : {false, true}) {
        SCOPED_TRACE(by_death ? "player dead" : "paused");
        TestWorld t;
        load_range(t);
        RocketSoldierAI& ai = *t.find(kTrooper)->get_component<RocketSoldierAI>();
        t.step();
        ASSERT_FLOAT_EQ(health(t), 999.0f);
        // Seven seconds of the running 10 s cycle are left at this point, so the 12 s wait below
        // would show a launch if the cycle had survived.
        t.run_for(3);
        if (by_death)
            match(t.world()).MAX_HEALTH = 0;
        else
            match(t.world()).isPause = true;
        t.step();
        // "Anim" is the repeating call behind the launches; one frame in the paused or dead state
        // is enough to cancel it.
        EXPECT_FALSE(ai.is_invoking("Anim"));
        EXPECT_TRUE(anim(t, kTrooper).is_playing("Idle"));
        float before = health(t);
        t.run_for(12);  // the old cycle's 10 s pass
        EXPECT_EQ(health(t), before);
        if (by_death)
            match(t.world()).MAX_HEALTH = 500;
        else
            match(t.world()).isPause = false;
        // Read after the health is restored, so each case has its own base: 500, 499, 498 after a
        // death and 999, 998, 997 after a pause.
        float resumed = health(t);
        t.step();
        EXPECT_FLOAT_EQ(health(t), resumed - 1) << "a rocket at once on resuming";
        t.run_for(9.9f);
        EXPECT_FLOAT_EQ(health(t), resumed - 1);
        t.run_for(0.2f);
        EXPECT_FLOAT_EQ(health(t), resumed - 2) << "then every 10 s from the resume";
    }
}

TEST(RocketSoldierAI, ADyingRocketSoldierLaunchesNothingAndClearsTheFlag) {
    TestWorld t;
    load_range(t);
    t.step();
    t.run_for(5);
    anim(t, kTrooper).play("Die");
    t.run_for(4);
    // The flag goes up at about 9 s, and the next run passes the 10 s mark of the cycle, where a
    // living soldier would launch. Health staying at 999 shows that nothing was charged.
    match(t.world()).isRocketFire = true;  // a hit whose explosion is not yet shown
    t.run_for(1.1f);
    EXPECT_FALSE(match(t.world()).isRocketFire);
    EXPECT_FLOAT_EQ(health(t), 999.0f);
    EXPECT_EQ(flying_rockets(t), 0);
}

TEST(RocketSoldierAI, TwoRocketObjectsCostTwoHealthPerCycle) {
    // Only the first rocket object is given physics (the soldier's flag is set by then), so
    // the copy of the second has no rigid body and is removed at once: charged all the same.
    TestWorld t;
    load_range(t, 40, nullptr, 2);
    t.step();
    // Each rocket object costs one health at launch, whether or not its copy survives: 1000 - 2 =
    // 998, then 996 after the next cycle, with one copy in flight.
    EXPECT_FLOAT_EQ(health(t), 998.0f);
    EXPECT_EQ(flying_rockets(t), 1);
    t.run_for(10.1f);
    EXPECT_FLOAT_EQ(health(t), 996.0f);
}

TEST(RocketSoldierAI, TheRocketObjectIsEquippedOnceThenCopiedAndParked) {
    TestWorld t;
    add_flash(t);
    // The goal is 5.5 away, just outside the range of 5, so the first frame shows the rocket
    // object before any launch and the next half second brings the soldier into range.
    t.load(scene({player_station({0, 2, 40}), capsule({0, 2, 40}), point("Goal", {0, 0, 5.5f}),
                  rocket_soldier(kTrooper, {0, 0, 0}, "Goal")}));
    ObjectRef rocket = t.path(std::string(kTrooper) + "/Rocket");
    t.step();
    EXPECT_FLOAT_EQ(rocket->get_component<TrailRenderer>()->time, 0.0f)
        << "no trail on the launcher";
    EXPECT_EQ(rocket->get_component<RigidBody>(), nullptr);
    EXPECT_FLOAT_EQ(health(t), 1000.0f) << "still walking";
    t.run_for(0.5f);
    ASSERT_FLOAT_EQ(health(t), 999.0f);
    RigidBody* b = rocket->get_component<RigidBody>();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->mass, 2.0f);
    EXPECT_FALSE(b->useGravity);
    EXPECT_NE(rocket->get_component<BoxCollider>(), nullptr);
    EXPECT_EQ(rocket->tag(), "Rocket");
    EXPECT_FLOAT_EQ(rocket->get_component<TrailRenderer>()->time, 0.3f);
    // The original has to survive, since the next launch copies it again; it is moved far off
    // rather than destroyed.
    Vec3 parked = rocket->transform().local_position();
    EXPECT_NEAR(parked.x, 100, 1e-3f);
    EXPECT_NEAR(parked.y, 100.294334f, 1e-3f);
    EXPECT_NEAR(parked.z, 100, 1e-3f);
    ObjectRef copy = t.find("Rocket(Clone)");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->transform().parent());
    EXPECT_EQ(copy->tag(), "Rocket");
    Vec3 s = copy->transform().local_scale();
    EXPECT_NEAR(s.x, 0.5f, 1e-5f);
    EXPECT_NEAR(s.y, 0.4f, 1e-5f);
    EXPECT_NEAR(s.z, 0.3f, 1e-5f);
    t.run_for(10.1f);
    EXPECT_FLOAT_EQ(health(t), 998.0f);
    // Two launches have passed, so a second rigid body or collider here would mean that the
    // equipping step had run again.
    EXPECT_EQ(rocket->get_components<RigidBody>().size(), 1u);
    EXPECT_EQ(rocket->get_components<BoxCollider>().size(), 1u);
}

TEST(RocketSoldierAI, TheRocketIsPushedAlongTheFiringSoldiersOwnAxes) {
    // The player stands to the right (+x): the soldier turns to face it, and the push of
    // (-10, 100, 500) in its own axes (mass 2, one 0.02 s step) becomes (5, 1, 0.1) units/s.
    TestWorld t;
    add_flash(t);
    t.load(scene({player_station({40, 2, 0}), capsule({40, 2, 0}), point("Goal", {0, 0, 5}),
                  rocket_soldier(kTrooper, {0, 0, 0}, "Goal")}));
    t.step();
    ObjectRef copy = t.find("Rocket(Clone)");
    ASSERT_TRUE(copy);
    Vec3 launch = t.path(std::string(kTrooper) + "/Launch")->transform().position();
    EXPECT_NEAR(distance(copy->transform().position(), launch), 0, 1e-3f);
    EXPECT_NEAR(launch.x, 1, 1e-3f) << "the launch point turned with the soldier";
    // Three frames give the physics time to apply the push; with gravity off the speed then holds.
    t.step(3);
    Vec3 v = copy->get_component<RigidBody>()->velocity();
    // Speed is push times step over mass: 500 x 0.02 / 2 = 5 forwards, 100 gives 1 up and -10
    // gives -0.1 to the right. Facing +x, the soldier's right is -z, so the last becomes +0.1 on
    // z.
    EXPECT_NEAR(v.x, 5, 1e-2f);
    EXPECT_NEAR(v.y, 1, 1e-2f);
    EXPECT_NEAR(v.z, 0.1f, 1e-2f);
}

TEST(RocketSoldierAI, EverySoldierFiresTheFirstTroopersRocketFromItsOwnLaunchPoint) {
    TestWorld t;
    add_flash(t);
    t.load(scene({player_station({0, 2, 40}), capsule({0, 2, 40}), point("Goal", {0, 0, 5}),
                  point("Goal2", {10, 0, 5}), rocket_soldier(kTrooper, {0, 0, -30}, "Goal"),
                  rocket_soldier("Second", {10, 0, 0}, "Goal2")}));
    t.step();  // the first trooper is 35 from its goal; only "Second" is in range
    EXPECT_FLOAT_EQ(health(t), 999.0f);
    ObjectRef copy = t.find("Rocket(Clone)");
    ASSERT_TRUE(copy);
    Vec3 launch = t.path("Second/Launch")->transform().position();
    EXPECT_NEAR(distance(copy->transform().position(), launch), 0, 1e-3f);
    // The rigid body marks the rocket object that was equipped, so it shows whose rocket was
    // copied even though the copy appeared at the second soldier's launch point.
    EXPECT_NE(t.path(std::string(kTrooper) + "/Rocket")->get_component<RigidBody>(), nullptr);
    EXPECT_EQ(t.path("Second/Rocket")->get_component<RigidBody>(), nullptr)
        << "its own rocket object is not the one looked up";
}

TEST(RocketSoldierAI, OnlyMrgDayingSquatStopsItsWalkAndTheFootstepPlaysOnce) {
    for (const char* clip :
         {"MRG_Daying_squat", "Daying_on_belt", "Daying_squat", "Daying_on_back"}) {
        TestWorld t;
        add_flash(t);
        // With the goal 300 away the soldier cannot arrive during the test, so standing still has
        // to come from the clip.
        t.load(scene({player_station({0, 2, 400}), capsule({0, 2, 400}), point("Goal", {0, 0, 300}),
                      rocket_soldier(kTrooper, {0, 0, 0}, "Goal")}));
        t.step(2);
        shoot(anim(t, kTrooper), clip);
        float z = t.find(kTrooper)->transform().position().z;
        t.run_for(0.5f);
        bool walked = t.find(kTrooper)->transform().position().z - z > 1;
        EXPECT_EQ(walked, std::string(clip) != "MRG_Daying_squat") << clip;
    }
    TestWorld t;
    add_flash(t);
    t.load(scene({player_station({0, 2, 400}), capsule({0, 2, 400}), point("Goal", {0, 0, 300}),
                  rocket_soldier(kTrooper, {0, 0, 0}, "Goal")}));
    t.run_for(1);
    match(t.world()).isPause = true;
    t.run_for(1);
    match(t.world()).isPause = false;
    t.run_for(1);
    const AudioLog& log = t->system<AudioSystem>()->play_log();
    // The pause and the resume fall inside these 3 s and still leave one play, so resuming does
    // not start the footstep again.
    EXPECT_EQ(log.count("footsteps"), 1u);
    ASSERT_NE(log.last("footsteps"), nullptr);
    // The play comes 0.1 s after the first frame, which ends at 1/60 s, so at about 0.117 s; the
    // tolerance allows roughly one frame either way.
    EXPECT_NEAR(log.last("footsteps")->time, 0.1 + 1 / 60.0, 0.02);
}

}  // namespace
}  // namespace dg

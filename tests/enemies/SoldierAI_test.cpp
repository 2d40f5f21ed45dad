// The ground soldiers (SoldierAI and its double-damage twin HeliSoldierAttackAI) in a
// headless world with real physics: range, attack stance, damage ray, death clips, pause,
// the player's death and the shared fire sound.
#include "enemies/SoldierAI.h"

#include <cmath>

#include "enemies/HeliSoldierAttackAI.h"
#include "enemies/enemy_scene.h"
#include "platform/audio/audio.h"
#include "platform/debug/debug_draw.h"

namespace dg {
namespace {

using namespace test::enemies;
using test::TestWorld;

// type serves both as the component type written into the scene and as the key under which the
// component's fields are read back. damage is the health one soldier takes in one frame.
struct Kind {
    const char* type;
    float damage;
};
const Kind kKinds[] = {{"SoldierAI", 0.04f}, {"HeliSoldierAttackAI", 0.08f}};

/// A soldier "S" at the origin walking towards "Goal" at (0, 0, goal_z), the player's
/// station 20 units ahead, and optionally a wall between the two.
void load_camp(TestWorld& t, const char* type, float goal_z, float attackDist = 2,
               const char* wall_tag = nullptr) {
    // The sounds and the flash template go in first, because the scene loaded below names both.
    add_flash(t);
    json objs = json::array(
        {player_station({0, 1, 20}), capsule({0, 1, 20}), fire_sound(),
         point("Goal", {0, 0, goal_z}),
         make_soldier("S", {0, 0, 0}, {soldier_fields(type, "S", "Goal", attackDist)})});
    // The wall stands halfway to the player and covers x from -1.5 to 1.5 and y from -0.5 to 2.5.
    // The straight line to "Capsule" passes through it well below its upper edge, at about y 0.5
    // to 0.7, so a ray has to meet the wall before the station.
    if (wall_tag)
        objs.push_back(json{{"name", "Wall"},
                            {"tag", wall_tag},
                            {"position", vec({0, 1, 10})},
                            {"components", json::array({json{{"type", "BoxCollider"},
                                                             {"size", vec({3, 3, 0.5f})}}})}});
    t.load(json{{"objects", objs}}.dump());
}

TEST(SoldierAI, ExactlyAtAttackDistAttacksAHairFartherAdvancesFirst) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.type);
        {
            TestWorld t;
            // The goal lies at z 2 and attackDist defaults to 2, so this checks that the range
            // includes its own limit.
            load_camp(t, k.type, 2.0f);
            t.step();
            EXPECT_FLOAT_EQ(health(t), 1000.0f - k.damage) << "in range at once: one hit";
            EXPECT_TRUE(body(t, "S").frozen());
            EXPECT_EQ(t.fields("S", k.type)["localSpeed"], 0.0);
            EXPECT_EQ(t.fields("S", k.type)["target"], "Player");
            // The soldier aims at the point "Capsule", which has no collider. The damage comes
            // from hitting the box tagged "Player" around it.
            EXPECT_EQ(t.fields("S", k.type)["checkHitByEnemy"], "Capsule");
            EXPECT_TRUE(anim(t, "S").is_playing("Fire"));
            // One frame has already hit, so nine more make ten hits: 1000 - 0.4 for the plain
            // soldier and 1000 - 0.8 for its twin. The tolerance absorbs the rounding of ten float
            // subtractions near 1000.
            t.step(9);
            EXPECT_NEAR(health(t), 1000.0f - 10 * k.damage, 1e-3f) << "damage every frame";
        }
        {
            TestWorld t;
            // nextafter gives the smallest float above 2, so a range check with even a tiny
            // tolerance would attack here and fail the next lines.
            load_camp(t, k.type, std::nextafter(2.0f, 3.0f));
            t.step();
            EXPECT_FLOAT_EQ(health(t), 1000.0f);
            EXPECT_FALSE(body(t, "S").frozen());
            EXPECT_TRUE(anim(t, "S").is_playing("Walk"));
            EXPECT_EQ(t.fields("S", k.type)["localSpeed"].get<float>(), 0.8f);
            t.step(3);  // the physics step carries the move out: now it is in range
            EXPECT_GT(t.find("S")->transform().position().z, 0.0f);
            EXPECT_TRUE(body(t, "S").frozen());
            EXPECT_LT(health(t), 1000.0f);
        }
    }
}

TEST(SoldierAI, WalksTowardsItsGoalAtLocalSpeedUnderPhysics) {
    TestWorld t;
    load_camp(t, "SoldierAI", 10.0f);
    t.run_for(1.0f);
    float z = t.find("S")->transform().position().z;
    // Move requests are carried out by the 0.02 s physics steps: about 50 of 60 frames
    // a second get one, and a request between two steps is replaced by the next.
    EXPECT_GT(z, 0.55f);
    // Fifty carried-out moves of 0.8 / 60 units come to about 0.67. Sixty would come to 0.8, so
    // the upper bound catches a walker that goes faster than localSpeed.
    EXPECT_LT(z, 0.81f);
    EXPECT_NEAR(t.find("S")->transform().position().x, 0, 1e-4f);
    EXPECT_FLOAT_EQ(health(t), 1000.0f);
}

TEST(SoldierAI, ARayWhoseFirstHitIsNotThePlayerDoesNoDamage) {
    struct Case {
        const char* wall_tag;
        bool damage;
    } cases[] = {{nullptr, true}, {"Untagged", false}, {"Metal", false}, {"Enemy1", false}};
    // No wall is the control case. The three tags show that whatever is hit first blocks the shot
    // unless it is the player, another enemy included.
    for (const Case& c : cases) {
        TestWorld t;
        load_camp(t, "SoldierAI", 2.0f, 2, c.wall_tag);
        t.step(5);
        EXPECT_TRUE(body(t, "S").frozen()) << "the attack stance is taken either way";
        EXPECT_EQ(health(t) < 1000.0f, c.damage) << (c.wall_tag ? c.wall_tag : "no wall");
    }
}

TEST(SoldierAI, DebugDrawingTurnedOnMidFightShowsTheDamageRays) {
    // The soldier remembers the World's systems; one added after it started firing counts.
    TestWorld t;
    load_camp(t, "SoldierAI", 2.0f);
    t.step(3);
    // This makes sure the first three shots were fired without a DebugDraw in the World. Otherwise
    // the test would not show that a system added later is picked up.
    ASSERT_EQ(t.world().system<DebugDraw>(), nullptr);
    DebugDraw& d = use_debug_draw(t.world());
    d.set_enabled(true);
    t.step();
    // Four rays have been cast by now, but only the last one with drawing turned on.
    EXPECT_EQ(d.ray_count(), 1u);
    EXPECT_NEAR(health(t), 1000.0f - 4 * SoldierAI::kDamage, 1e-3f);
}

TEST(SoldierAI, HealthExactlyZeroIsDeadIdleNoRay) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.type);
        TestWorld t;
        load_camp(t, k.type, 2.0f);
        // Health is set before the first frame, so the soldier meets a dead player from its start
        // and has no earlier stance, Fire clip or flash that could linger.
        match(t.world()).MAX_HEALTH = 0;
        t.step(10);
        EXPECT_EQ(health(t), 0.0f) << "no damage below 0";
        EXPECT_TRUE(anim(t, "S").is_playing("Idle"));
        EXPECT_FALSE(anim(t, "S").is_playing("Fire"));
        EXPECT_FALSE(body(t, "S").frozen());
        EXPECT_FALSE(t.find("Flash(Clone)"));
    }
}

TEST(SoldierAI, PauseFreezesMovementAnimationAndDamage) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.type);
        TestWorld t;
        add_flash(t);
        // A stands exactly 2 units from "Near" and fires at once, while W has 10 units to go to
        // "Far" and keeps walking. One scene thus shows the pause stopping both the damage and the
        // movement.
        t.load(scene({player_station({0, 1, 20}), capsule({0, 1, 20}), fire_sound(),
                      point("Near", {5, 0, 2}), point("Far", {-5, 0, 10}),
                      make_soldier("A", {5, 0, 0}, {soldier_fields(k.type, "A", "Near", 2)}),
                      make_soldier("W", {-5, 0, 0}, {soldier_fields(k.type, "W", "Far", 2)})}));
        t.step(10);
        ASSERT_LT(health(t), 1000.0f);
        ASSERT_TRUE(anim(t, "W").is_playing("Walk"));
        match(t.world()).isPause = true;
        // The reference values are taken one frame into the pause, so a move requested just before
        // it may still be carried out without failing the comparison.
        t.step();
        float h = health(t);
        Vec3 w = t.find("W")->transform().position();
        t.step(30);
        EXPECT_EQ(health(t), h);
        Vec3 w2 = t.find("W")->transform().position();
        EXPECT_NEAR(w2.z, w.z, 1e-5f) << "walker stands";
        EXPECT_FALSE(anim(t, "A").is_playing());
        EXPECT_FALSE(anim(t, "W").is_playing());
        match(t.world()).isPause = false;
        // Five frames last 0.083 s, which spans at least four physics steps of 0.02 s, so the
        // walker is sure to have moved again.
        t.step(5);
        EXPECT_LT(health(t), h);
        EXPECT_GT(t.find("W")->transform().position().z, w.z);
    }
}

TEST(SoldierAI, StoppedTimeHoldsTheDamageAndRestartedTimeBringsItBack) {
    // The level's panels stop time with the soldiers still in their stance.
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.type);
        TestWorld t;
        load_camp(t, k.type, 2.0f);
        t.step(5);
        ASSERT_NEAR(health(t), 1000.0f - 5 * k.damage, 1e-3f);
        t->set_time_scale(0);
        float h = health(t);
        // Frames keep coming while game time stands still. Damage counted per frame without regard
        // to the time scale would take 120 more hits here.
        t.step(120);
        EXPECT_EQ(health(t), h);
        EXPECT_TRUE(body(t, "S").frozen()) << "still in its stance";
        t->set_time_scale(1);
        t.step(3);
        // Only the three new frames count, 0.12 for the plain soldier. Catching up on the stopped
        // frames would cost 123 hits, or 4.92.
        EXPECT_NEAR(health(t), h - 3 * k.damage, 1e-3f);
    }
}

TEST(SoldierAI, AShotSoldierInRangeKeepsFiringButOnlySomeDeathClipsStopTheFlash) {
    struct Case {
        const char* clip;  // "" none
        int flashes;       // in one second: the 0.5 s fire clip starts twice
    } cases[] = {{"", 2},
                 {"Daying_on_belt", 0},
                 {"Daying_squat", 0},
                 {"MRG_Daying_squat", 0},
                 {"Daying_on_back", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        TestWorld t;
        load_camp(t, "SoldierAI", 2.0f);
        // An empty name means no shot. The clip starts before the first frame, so a clip that
        // holds back the fire animation does so from the beginning and no flash slips out.
        if (*c.clip) shoot(anim(t, "S"), c.clip);
        FlashCounter flashes;
        for (int i = 0; i < 60; ++i) {
            t.step();
            // Looking after every frame cannot miss a copy, since each one lives for at least four
            // frames.
            flashes.look(t);
        }
        EXPECT_EQ(flashes.count, c.flashes);
        // The loss is 2.4 in every case, even where no flash appears, so the damage does not hang
        // on the fire animation. The tolerance is a quarter of one hit, so a single missed frame
        // would show.
        EXPECT_NEAR(health(t), 1000.0f - 60 * 0.04f, 0.01f) << "the ray is cast every frame";
    }
}

TEST(SoldierAI, FlashCopyIsGoneAfterSeventyMilliseconds) {
    TestWorld t;
    load_camp(t, "SoldierAI", 2.0f);
    t.step();
    // The reference is kept instead of searching by name again, so the later checks follow this
    // very copy. It turns false once the object is destroyed.
    ObjectRef f = t.find("Flash(Clone)");
    ASSERT_TRUE(f);
    Vec3 muzzle = t.path("S/Muzzle")->transform().position();
    Vec3 at = f->transform().position();
    EXPECT_NEAR(distance(at, muzzle), 0, 1e-4f);
    t.step(4);  // 0.067 s later
    EXPECT_TRUE(f);
    t.step(1);  // 0.083 s later
    EXPECT_FALSE(f);
}

TEST(SoldierAI, OnlyDayingOnBeltAndDayingSquatStopTheWalk) {
    struct Case {
        const char* clip;
        bool walks;
    } cases[] = {{"Daying_on_belt", false},
                 {"Daying_squat", false},
                 {"MRG_Daying_squat", true},
                 {"Daying_on_back", true}};
    for (const Kind& k : kKinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.type) + " " + c.clip);
            TestWorld t;
            load_camp(t, k.type, 10.0f);
            t.step(5);
            shoot(anim(t, "S"), c.clip);
            float z = t.find("S")->transform().position().z;
            t.step(30);
            float moved = t.find("S")->transform().position().z - z;
            // Half a second of walking covers roughly 0.33 units. The 0.1 limit lies well below
            // that, yet leaves room for a last move of 0.013 that was requested before the shot.
            EXPECT_EQ(moved > 0.1f, c.walks) << moved;
            EXPECT_EQ(anim(t, "S").is_playing("Walk"), c.walks);
        }
}

TEST(SoldierAI, ALongFrameCompletesTheTurnAShortOneDoesNot) {
    struct Case {
        // Each case runs a single frame of this length. A frame one millisecond longer than 1/9 s
        // must already finish the turn, and a normal frame of 1/60 s must leave it unfinished.
        float dt;
        bool complete;
    } cases[] = {{0.2f, true}, {1.0f / 9.0f + 1e-3f, true}, {1.0f / 60.0f, false}};
    for (const Case& c : cases) {
        TestWorld t;
        add_flash(t);
        json s = make_soldier("S", {0, 0, 0}, {soldier_fields("SoldierAI", "S", "Goal", 0.5f)});
        // The soldier starts facing away from a goal at heading 45, so it has 135 degrees to turn.
        // The goal also lies 4 units higher, which would tilt the soldier if height counted in the
        // turn.
        s["rotation"] = vec({0, 180, 0});
        t.load(
            scene({player_station({0, 1, 20}), capsule({0, 1, 20}), point("Goal", {6, 4, 6}), s}));
        t.step(1, c.dt);
        Vec3 e = t.find("S")->transform().euler_angles();
        EXPECT_NEAR(e.x, 0, 1e-3f) << "heading only";
        // A roll just under a full circle counts as almost none: 359.999 becomes 539.999, then
        // 179.999, and finally -0.001.
        EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-3f);
        EXPECT_EQ(std::fabs(e.y - 45) < 0.01f, c.complete) << "dt " << c.dt << " heading " << e.y;
    }
}

TEST(SoldierAI, EveryStartMutesTheFireSoundForThreeSeconds) {
    TestWorld t;
    add_flash(t);
    json late = make_soldier("B", {3, 0, 0}, {soldier_fields("SoldierAI", "B", "Goal", 0.5f)});
    // make_soldier appends the behaviours last, so back() is B's SoldierAI. Disabled, it does not
    // start until the test enables it.
    late["components"].back()["enabled"] = false;
    // The goal is 15 units off and the whole test lasts about 7 seconds, in which a walker covers
    // less than 6. Neither soldier comes into range, so firing cannot disturb the sound checks.
    t.load(scene(
        {player_station({0, 1, 20}), capsule({0, 1, 20}), fire_sound(), point("Goal", {0, 0, 15}),
         make_soldier("A", {0, 0, 0}, {soldier_fields("SoldierAI", "A", "Goal", 0.5f)}), late}));
    AudioSource& fire = *t.find("EnemyFireSound")->get_component<AudioSource>();
    t.step();
    EXPECT_TRUE(fire.mute);
    t.run_for(2.9f);
    EXPECT_TRUE(fire.mute);
    t.run_for(0.2f);
    EXPECT_FALSE(fire.mute) << "3 s after A started";
    t.run_for(1.0f);
    t.find("B")->get_component<SoldierAI>()->set_enabled(true);
    t.step(2);
    EXPECT_TRUE(fire.mute) << "B's start mutes it again";
    // With the two frames above, this is 2.83 s after B's start, just short of the limit. The next
    // 0.3 s goes past it.
    t.run_for(2.8f);
    EXPECT_TRUE(fire.mute);
    t.run_for(0.3f);
    EXPECT_FALSE(fire.mute);
    match(t.world()).MAX_HEALTH = -1;
    t.step();
    EXPECT_TRUE(fire.mute) << "muted while the player is dead";
}

TEST(SoldierAI, MissingPlayerOrCapsuleSkipsTheStanceUntilTheyAppear) {
    TestWorld t;
    add_flash(t);
    json station = player_station({0, 1, 20});
    // The soldier already stands at its attack distance and "Capsule" is present, so the inactive
    // station is the only thing that keeps it out of its stance.
    station["active"] = false;
    t.load(scene({station, capsule({0, 1, 20}), point("Goal", {0, 0, 2}),
                  make_soldier("S", {0, 0, 0}, {soldier_fields("SoldierAI", "S", "Goal", 2)})}));
    t.step(5);
    EXPECT_FALSE(body(t, "S").frozen());
    EXPECT_FLOAT_EQ(health(t), 1000.0f);
    t.path("Player")->set_active(true);
    t.step();
    EXPECT_TRUE(body(t, "S").frozen());
    EXPECT_LT(health(t), 1000.0f);
}

}  // namespace
}  // namespace dg

namespace dg {
namespace {

TEST(SoldierAI, TheGunnerReferencesAcceptOnlyAGameManager) {
    using namespace test::enemies;
    for (const char* comp : {"GameManager", "AudioSource"}) {
        test::TestWorld t;
        add_flash(t);
        json ai = soldier_fields("SoldierAI", "S", "Goal", 1);
        // "GM" carries both components, so the reference finds its object in either case and only
        // the component type decides whether the scene loads.
        ai["pauseCheck"] = {{"ref", "GM"}, {"component", comp}};
        std::string err = t.try_load(
            scene({json{{"name", "GM"},
                        {"components", json::array({json{{"type", "GameManager"}, {"enabled", false}},
                                                    json{{"type", "AudioSource"}}})}},
                   point("Goal", {0, 0, 5}), make_soldier("S", {0, 0, 0}, {ai})}));
        EXPECT_EQ(err.empty(), std::string(comp) == "GameManager") << err;
    }
}

}  // namespace
}  // namespace dg

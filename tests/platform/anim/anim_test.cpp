// The clip player, particles, trails, renderers' visible flag and the shake facility, as
// behaviours see them through a headless world.
#include <gtest/gtest.h>

#include "platform/anim/anim.h"
#include "platform/anim/renderers.h"
#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

// A gun whose "Fire" clip kicks its barrel back and returns it; "Reload" and "Idle" only
// time; "Raise" lifts the barrel to a fixed height; "Spin" turns the arm.
constexpr const char* kGunScene = R"({"objects": [
  {"name": "Gun", "components": [{"type": "Animation", "playAutomatically": false, "clips": [
     {"name": "Fire", "length": 0.5, "wrapMode": "Once", "tracks": [
        {"path": "Barrel", "position": [{"time": 0, "value": [0, 0, 0]},
                                        {"time": 0.25, "value": [0, 0, -1]},
                                        {"time": 0.5, "value": [0, 0, 0]}]}]},
     {"name": "Reload", "length": 1, "wrapMode": "Once"},
     {"name": "Idle", "length": 1, "wrapMode": "Loop"},
     {"name": "Raise", "length": 1, "wrapMode": "Loop", "tracks": [
        {"path": "Barrel", "position": [{"time": 0, "value": [0, 2, 0]}]}]},
     {"name": "Spin", "length": 1, "wrapMode": "Loop", "tracks": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 0, 0]},
                                     {"time": 0.5, "value": [0, 90, 0]},
                                     {"time": 1, "value": [0, 0, 0]}]}]}]}],
   "children": [{"name": "Barrel", "position": [0, 0, 0]}, {"name": "Arm"}]}
]})";

// The scene turns playAutomatically off, so no clip runs until a test plays it and frame counts
// start from that call.
struct GunFixture : ::testing::Test {
    TestWorld t;
    Animation* anim = nullptr;
    void SetUp() override {
        t.load(kGunScene);
        anim = t.find("Gun")->get_component<Animation>();
        ASSERT_NE(anim, nullptr);
    }
    // Local to the gun, so the values compare directly with the clip's position keys wherever the
    // gun stands.
    Vec3 barrel() { return t.path("Gun/Barrel")->transform().local_position(); }
    /// Frames until `clip` stops playing (capped), stepping at 60 frames a second.
    int frames_until_stopped(const char* clip, int cap = 1000) {
        // The step comes before the check, so the result counts the frame on which the clip
        // stopped. A clip that outlasts the cap gives -1, which no expected count matches.
        for (int n = 1; n <= cap; ++n) {
            t.step();
            if (!anim->is_playing(clip)) return n;
        }
        return -1;
    }
};

struct OnceCase {
    float speed;
    int frames;  // frame whose animation step ends the 0.5 s clip
};

// The count is 0.5 s x 60 / speed, rounded up to a whole frame: 30 at speed 1, 42.9 and so 43 at
// 0.7, 15 at 2. The cases share one component, so each relies on the clip having rewound to time 0
// when it ended.
TEST_F(GunFixture, AnimOnceClipEndsWhenItsTimeReachesTheLengthOverSpeed) {
    for (OnceCase c : {OnceCase{1.0f, 30}, {0.7f, 43}, {2.0f, 15}}) {
        anim->state("Fire").speed = c.speed;
        ASSERT_TRUE(anim->play("Fire"));
        EXPECT_TRUE(anim->is_playing("Fire"));
        EXPECT_TRUE(anim->is_playing());
        EXPECT_EQ(frames_until_stopped("Fire"), c.frames) << "speed " << c.speed;
        EXPECT_FLOAT_EQ(anim->state("Fire").time, 0.0f);
        EXPECT_FALSE(anim->is_playing());
    }
}

// Of the clip's 30 frames 10 are gone at the second play, so 20 must remain; a restart would give
// 30.
TEST_F(GunFixture, AnimPlayingAClipAgainDoesNotRestartIt) {
    anim->play("Fire");
    t.step(10);
    anim->play("Fire");
    EXPECT_NEAR(anim->state("Fire").time, 10 / 60.0f, 1e-4f);
    EXPECT_EQ(frames_until_stopped("Fire"), 20);
}

// Only Spin is moved to layer 1; Idle and Reload stay together on layer 0. Playing Reload
// therefore ends Idle and leaves Spin running. Stopping by name ends one clip, stopping without a
// name ends those on both layers.
TEST_F(GunFixture, AnimPlayStopsOnlyClipsOfTheSameLayer) {
    anim->state("Spin").layer = 1;
    anim->play("Idle");
    anim->play("Spin");
    anim->play("Reload");
    EXPECT_FALSE(anim->is_playing("Idle"));
    EXPECT_TRUE(anim->is_playing("Spin"));
    EXPECT_TRUE(anim->is_playing("Reload"));

    anim->stop("Spin");
    EXPECT_FALSE(anim->is_playing("Spin"));
    EXPECT_TRUE(anim->is_playing());
    anim->stop();
    EXPECT_FALSE(anim->is_playing());
}

// Asking for the state of an unknown name still yields something writable, but writing to it must
// not make the clip exist or play.
TEST_F(GunFixture, AnimUnknownClipIsRefusedAndItsStateBelongsToNoClip) {
    EXPECT_FALSE(anim->play("Daying_squat"));
    EXPECT_FALSE(anim->cross_fade("Daying_squat", 0.2f));
    anim->state("Daying_squat").layer = 3;  // harmless
    EXPECT_FALSE(anim->has_clip("Daying_squat"));
    EXPECT_FALSE(anim->is_playing("Daying_squat"));
    EXPECT_FALSE(anim->is_playing());
}

// Both clips drive the barrel, so the blend can be read from its position: Raise holds y at 2 and
// Fire moves only z.
TEST_F(GunFixture, AnimCrossFadeBlendsThenStopsTheOldClip) {
    anim->play("Idle");
    t.step();
    anim->play("Raise");  // same layer: Idle stops, the barrel goes up
    t.step();
    EXPECT_NEAR(barrel().y, 2.0f, 1e-5f);

    // The fade is as long as Fire itself, so the old clip's end and the new clip's end fall on the
    // same frame, 30.
    ASSERT_TRUE(anim->cross_fade("Fire", 0.5f));
    EXPECT_TRUE(anim->is_playing("Fire"));  // at once, before any step
    EXPECT_TRUE(anim->is_playing("Raise"));
    // After 0.25 s Raise gives 0.5 x 2 = 1 on y, and Fire, at its middle key, gives 0.5 x -1 =
    // -0.5 on z.
    t.step(15);  // half the fade: both at weight 0.5, Fire at its deepest kick
    EXPECT_NEAR(anim->state("Raise").weight, 0.5f, 1e-3f);
    EXPECT_NEAR(anim->state("Fire").weight, 0.5f, 1e-3f);
    EXPECT_NEAR(barrel().y, 1.0f, 1e-2f);
    EXPECT_NEAR(barrel().z, -0.5f, 1e-2f);
    t.step(15);
    EXPECT_FALSE(anim->is_playing("Raise"));
    EXPECT_FALSE(anim->is_playing("Fire"));  // the 0.5 s Once clip ended with the fade
    EXPECT_NEAR(barrel().z, 0.0f, 1e-5f);
}

// Here the upper layer replaces the lower one's pose instead of adding to it, unlike the fade
// above, where two clips share a layer by weight.
TEST_F(GunFixture, AnimHigherLayerCoversLowerOne) {
    anim->state("Raise").layer = 2;
    anim->play("Fire");
    anim->play("Raise");
    t.step(15);
    EXPECT_NEAR(barrel().y, 2.0f, 1e-5f);
    EXPECT_NEAR(barrel().z, 0.0f, 1e-5f);  // Fire's kick is hidden under Raise
    // Fire's time went on while it was covered. One frame later it is at 16/60 s, just past its
    // deepest key, where z is about -0.93; a clip held back while hidden would not have got there.
    anim->stop("Raise");
    t.step();
    EXPECT_LT(barrel().z, -0.8f);
}

// Two clips on separate layers pose two different children at once, and a stopped clock must hold
// both the clip's time and its pose.
TEST_F(GunFixture, AnimPosesMoveChildrenAndTimeScaleZeroFreezesThem) {
    anim->play("Fire");
    anim->play("Spin");  // Spin replaces Fire on layer 0...
    EXPECT_FALSE(anim->is_playing("Fire"));
    anim->state("Fire").layer = 1;  // ...so put Fire on its own layer
    anim->play("Fire");
    // 15 frames are 0.25 s: Fire is on its middle key, and Spin is halfway to its 90 degree key at
    // 0.5 s, hence 45.
    t.step(15);
    EXPECT_NEAR(barrel().z, -1.0f, 1e-4f);
    EXPECT_NEAR(t.path("Gun/Arm")->transform().local_euler_angles().y, 45.0f, 0.1f);

    t->set_time_scale(0);
    t.step(100);
    EXPECT_TRUE(anim->is_playing("Fire"));
    EXPECT_NEAR(anim->state("Fire").time, 0.25f, 1e-4f);
    EXPECT_NEAR(barrel().z, -1.0f, 1e-4f);

    t->set_time_scale(1);
    // A quarter of the 0.5 s clip's time was kept through the stop in full: 0.25 s are left, which
    // is 15 frames, with none lost to the 100 frozen ones.
    EXPECT_EQ(frames_until_stopped("Fire"), 15);
    EXPECT_EQ(barrel(), Vec3(0, 0, 0));  // the end key puts it back
}

TEST_F(GunFixture, AnimRotationKeysChangedAtRunTimeTurnTheNextPose) {
    anim->play("Spin");
    t.step(30);  // half a second: the middle key
    EXPECT_NEAR(t.path("Gun/Arm")->transform().local_euler_angles().y, 90.0f, 0.1f);
    // Game code edits the clip's keys (also unsorted) while it plays.
    ClipTrack& track = anim->clips[4].tracks[0];
    // Index 4 is Spin, the fifth clip of kGunScene, so reordering the clips there breaks this
    // test. The pose has to be computed from the keys as they stand now, not from a copy taken
    // when the clip began to play.
    track.rotation[1].value = {0, 30, 0};
    t.step(60);  // a whole loop later: the same point of the clip
    EXPECT_NEAR(t.path("Gun/Arm")->transform().local_euler_angles().y, 30.0f, 0.1f);
    ClipDef late;
    late.name = "Tilt";
    late.length = 1;
    late.tracks.resize(1);
    late.tracks[0].path = "Arm";
    // The key for time 1 is stored before the key for time 0, and the latter keeps its default
    // value. Halfway through, the arm must be at 10 degrees, midway between 0 and 20, which works
    // only if the order in the list doesn't matter.
    late.tracks[0].rotation.resize(2);
    late.tracks[0].rotation[0].time = 1;
    late.tracks[0].rotation[0].value = {20, 0, 0};
    late.tracks[0].rotation[1].time = 0;
    anim->add_clip(late);
    anim->play("Tilt");  // replaces Spin on layer 0
    t.step(30);
    EXPECT_NEAR(t.path("Gun/Arm")->transform().local_euler_angles().x, 10.0f, 0.1f);
}

// The clip's tracks name their targets by path, and both guns have a Barrel. The copy must resolve
// that path below itself, or it would move the original's barrel.
TEST_F(GunFixture, AnimCopyAnimatesItsOwnChildren) {
    ObjectRef copy = t->instantiate(t.find("Gun"), {5, 0, 0}, Quat::identity());
    Animation* a2 = copy->get_component<Animation>();
    ASSERT_NE(a2, nullptr);
    EXPECT_FALSE(a2->is_playing());
    a2->play("Fire");
    t.step(15);
    // The lookup starts at the copy, since the name alone would fit either gun's barrel.
    EXPECT_NEAR(copy->transform().find("Barrel")->transform().local_position().z, -1, 1e-4f);
    EXPECT_EQ(barrel(), Vec3(0, 0, 0));
    EXPECT_FALSE(anim->is_playing());
}

// The three objects differ in what keeps a clip from starting: A is active and plays at once, B
// waits for activation, C has automatic play turned off. A and B also show that the default clip
// may be given as an object or as a plain name.
TEST(AnimContent, DefaultClipPlaysOnEnableAndBadWrapModeIsLogged) {
    TestWorld t;
    t.load(R"({"objects": [
      {"name": "A", "components": [{"type": "Animation", "clip": {"clip": "Walk"},
         "clips": [{"name": "Walk", "length": 1, "wrapMode": "Loop"}]}]},
      {"name": "B", "active": false, "components": [{"type": "Animation", "clip": "Walk",
         "clips": [{"name": "Walk", "length": 1, "wrapMode": "PingPong"}]}]},
      {"name": "C", "components": [{"type": "Animation", "playAutomatically": false,
         "clip": "Walk", "clips": [{"name": "Walk"}]}]}]})");
    Animation* a = t.find("A")->get_component<Animation>();
    EXPECT_TRUE(a->is_playing("Walk"));
    EXPECT_EQ(a->state("Walk").wrap, WrapMode::Loop);
    t.step(120);
    EXPECT_TRUE(a->is_playing("Walk"));  // loops on
    EXPECT_FALSE(t.path("C")->get_component<Animation>()->is_playing());

    // B's unknown wrap mode hasn't been reported yet although its content is loaded; the message
    // comes with the activation below. The clip then plays as Once, and the log names the bad
    // value.
    EXPECT_TRUE(t.log().empty());
    t.path("B")->set_active(true);
    Animation* b = t.path("B")->get_component<Animation>();
    EXPECT_TRUE(b->is_playing("Walk"));
    EXPECT_EQ(b->state("Walk").wrap, WrapMode::Once);
    ASSERT_EQ(t.log().size(), 1u);
    EXPECT_NE(t.log()[0].find("PingPong"), std::string::npos);

    // The misspelt key is deliberate: an unknown field must make the load fail with an error text,
    // where an unknown wrap mode is only logged.
    EXPECT_NE(t.try_load(R"({"objects": [{"name": "D", "components": [{"type": "Animation",
        "clips": [{"name": "X", "lenght": 1}]}]}]})"),
              "");
}

// ---------------------------------------------------------------- particles

constexpr const char* kSparks = R"({"objects": [
  {"name": "Sparks", "position": [0, 10, 0], "components": [{"type": "ParticleSystem",
     "duration": 0.5, "burstCount": 5, "emissionRate": 60, "lifetime": 1, "speed": 2,
     "spreadAngle": 180, "gravity": 1, "startSize": 1, "endSize": 0,
     "startColor": [1, 0.5, 0, 1], "endColor": [1, 0.5, 0, 0]}]}]})";

// The counts follow from the scene: a burst of 5, then 60 a second for 0.5 s, which is one
// particle per frame for 30 frames. Each lives for 1 s.
TEST(AnimParticles, PlayEmitsBurstAndRateThenDiesOut) {
    TestWorld t;
    t.load(kSparks);
    auto* ps = t.find("Sparks")->get_component<ParticleSystem>();
    EXPECT_FALSE(ps->is_playing());
    t.step();
    EXPECT_TRUE(ps->particles().empty());

    ps->play();
    EXPECT_TRUE(ps->is_playing());
    t.step();
    EXPECT_EQ(ps->particles().size(), 6u);  // burst of 5 plus one of the 60 per second
    t.step(29);
    EXPECT_EQ(ps->particles().size(), 35u);  // the 0.5 s cycle has ended
    // Emitting and playing differ from here on: the cycle is over, but the system counts as
    // playing until its last particle has died.
    EXPECT_FALSE(ps->is_emitting());
    EXPECT_TRUE(ps->is_playing());
    for (const LiveParticle& p : ps->particles()) {
        // at most 0.5 s at 2 units/s plus half a second of falling
        EXPECT_LE(distance(p.position, {0, 10, 0}), 2.0f * 0.5f + 0.5f * 9.81f * 0.25f + 0.01f);
        EXPECT_LE(ps->size_of(p), 1.0f);
        EXPECT_LE(ps->color_of(p).a, 1.0f);
    }
    // The front particle is from the burst. It appeared on the first of the 30 steps, so it has
    // aged 29 frames, and size and alpha, both running from 1 to 0 over 1 s, stand at about 0.517.
    const LiveParticle& burst = ps->particles().front();  // 29 frames old
    EXPECT_NEAR(ps->size_of(burst), 1 - 29 / 60.0f, 1e-3f);
    EXPECT_NEAR(ps->color_of(burst).a, 1 - 29 / 60.0f, 1e-3f);
    std::vector<Particle> drawn;
    ps->append_particles(drawn);
    EXPECT_EQ(drawn.size(), 35u);

    // The last particle appeared on step 30 and reaches its 1 s on step 90; this goes to step 92.
    t.step(62);  // the last ones were emitted 1 s ago
    EXPECT_TRUE(ps->particles().empty());
    EXPECT_FALSE(ps->is_playing());
}

TEST(AnimParticles, StopEndsEmissionFreezeHoldsDeactivationClears) {
    TestWorld t;
    t.load(kSparks);
    auto* ps = t.find("Sparks")->get_component<ParticleSystem>();
    // Without looping, emission would end after the 0.5 s cycle, long before the 60 steps are
    // over.
    ps->looping = true;
    ps->play();
    t.step(60);
    EXPECT_TRUE(ps->is_emitting());  // looping: new cycles
    size_t n = ps->particles().size();
    // The rate alone gives 60 particles in these 60 frames, and the oldest is only 59 frames old,
    // so none has reached its 1 s lifetime.
    EXPECT_GT(n, 55u);
    Vec3 first = ps->particles().front().position;
    // This holds for whatever direction the particle took: thrown straight up at 2 units/s it
    // rises by about 2 in that time, while gravity takes it down by about 4.7.
    EXPECT_LT(first.y, 10.0f);  // gravity pulls them down

    t->set_time_scale(0);
    t.step(10);
    EXPECT_EQ(ps->particles().size(), n);
    EXPECT_EQ(ps->particles().front().position, first);
    t->set_time_scale(1);

    ps->stop();
    // After an explicit stop the system isn't playing even though particles are still alive,
    // unlike after a cycle that ran out.
    EXPECT_FALSE(ps->is_playing());
    t.step();
    EXPECT_LE(ps->particles().size(), n);
    EXPECT_GT(ps->particles().size(), 0u);  // the ones out there live on

    t.find("Sparks")->set_active(false);
    EXPECT_TRUE(ps->particles().empty());
}

// Each run builds its own world, and positions are compared exactly, so particle directions must
// not depend on anything outside the world, such as a clock or a generator shared between worlds.
TEST(AnimParticles, SameSceneGivesSameParticlesAndPlayOnAwake) {
    auto run = [] {
        TestWorld t;
        t.load(R"({"objects": [{"name": "Smoke", "components": [{"type": "ParticleSystem",
            "playOnAwake": true, "looping": true, "emissionRate": 30}]}]})");
        EXPECT_TRUE(t.find("Smoke")->get_component<ParticleSystem>()->is_playing());
        t.step(20);
        return t.find("Smoke")->get_component<ParticleSystem>()->particles();
    };
    auto a = run(), b = run();
    // 20 frames at 30 a second give 10 particles, with no burst unless the content asks for one.
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
}

// ---------------------------------------------------------------- trails and renderers

TEST(AnimTrail, RecordsRecentPointsAndTimeZeroDrawsNothing) {
    // The rocket moves one unit before each step, so every frame has a new position to record, and
    // the newest sample must be the last one set.
    TestWorld t;
    t.load(R"({"objects": [{"name": "Rocket", "components": [{"type": "TrailRenderer",
        "time": 0.1, "startWidth": 0.4, "endWidth": 0}]}]})");
    ObjectRef rocket = t.find("Rocket");
    auto* trail = rocket->get_component<TrailRenderer>();
    for (int i = 1; i <= 30; ++i) {
        rocket->transform().set_position({float(i), 0, 0});
        t.step();
    }
    const auto& pts = trail->points();
    ASSERT_GE(pts.size(), 5u);
    ASSERT_LE(pts.size(), 8u);  // about 0.1 s at 60 frames a second
    EXPECT_EQ(pts.back().position, Vec3(30, 0, 0));
    for (const TrailSample& p : pts) EXPECT_LE(p.age, 0.1f);
    std::vector<TrailPoint> drawn;
    trail->append_points(drawn);
    ASSERT_EQ(drawn.size(), pts.size());
    // The start width belongs to the newest point, at the back of the list, and the trail narrows
    // toward the oldest, at the front.
    EXPECT_FLOAT_EQ(drawn.back().width, 0.4f);
    EXPECT_LT(drawn.front().width, drawn.back().width);

    trail->set_time(0);
    rocket->transform().set_position({31, 0, 0});
    t.step();
    EXPECT_TRUE(trail->points().empty());
}

// A renderer is visible only while it is enabled and its object is active; either one being off
// hides it.
TEST(AnimRenderer, VisibleFlagFollowsEnabledAndActive) {
    TestWorld t;
    t.load(R"({"objects": [{"name": "Flash", "components": [
        {"type": "MeshRenderer", "enabled": false, "mesh": "Sphere", "color": [1, 0.8, 0.2],
         "lit": false}]},
      {"name": "Odd", "components": [{"type": "MeshRenderer", "mesh": "Teapot"}]}]})");
    auto* r = t.find("Flash")->get_component<MeshRenderer>();
    EXPECT_FALSE(r->visible());
    r->set_visible(true);
    EXPECT_TRUE(r->visible());
    EXPECT_EQ(r->mesh_kind(), MeshKind::Sphere);
    EXPECT_FALSE(r->material().lit);
    // The content gives three colour components; the fourth, alpha, becomes 1.
    EXPECT_EQ(r->material().color, (Color{1, 0.8f, 0.2f, 1}));
    t.find("Flash")->set_active(false);
    EXPECT_FALSE(r->visible());

    // An unknown mesh name doesn't fail the load: the renderer falls back to a box and logs one
    // line with the name.
    EXPECT_EQ(t.find("Odd")->get_component<MeshRenderer>()->mesh_kind(), MeshKind::Box);
    ASSERT_EQ(t.log().size(), 1u);
    EXPECT_NE(t.log()[0].find("Teapot"), std::string::npos);
}

// ---------------------------------------------------------------- shake

struct ShakeFixture : ::testing::Test {
    TestWorld t;
    ObjectRef cam;
    // Must equal the camera's position in the scene below, since the tests compare against it
    // exactly.
    const Vec3 rest{1, 2, 3};
    void SetUp() override {
        t.load(R"({"objects": [{"name": "Rig", "children": [
            {"name": "Main Camera", "position": [1, 2, 3]}]}]})");
        cam = t.find("Main Camera");
    }
    Vec3 pos() { return cam->transform().local_position(); }
};

// 0.3 s are 18 frames: the loop looks at the 17 before the end, and two more steps go past it. An
// axis with amplitude 0 must not change at all.
TEST_F(ShakeFixture, AnimShakeStaysWithinAmplitudeAndEndsExactlyAtStart) {
    ASSERT_TRUE(shake_position(t.world(), cam, {0.3f, 0, 0}, 0.3f));
    bool moved = false;
    for (int i = 0; i < 17; ++i) {
        t.step();
        EXPECT_LE(std::fabs(pos().x - rest.x), 0.3f + 1e-6f);
        EXPECT_EQ(pos().y, rest.y);
        EXPECT_EQ(pos().z, rest.z);
        // Without this flag a shake that did nothing would pass every bound in the loop.
        moved |= pos().x != rest.x;
    }
    EXPECT_TRUE(moved);
    t.step(2);
    EXPECT_EQ(pos(), rest);
    EXPECT_FALSE(t->system<AnimationSystem>()->is_shaking(cam));
}

// The first shake would end at frame 18; the second, asked for at frame 10, ends at frame 28. Had
// it taken the displaced position as its resting point, the camera would finish off its place by
// the offset of that moment.
TEST_F(ShakeFixture, AnimShakesJoinAndKeepTheFirstRestingPoint) {
    shake_position(t.world(), cam, {0.3f, 0, 0}, 0.3f);
    t.step(10);
    shake_position(t.world(), cam, {0, 0.1f, 0}, 0.3f);  // asked while displaced
    t.step(10);
    EXPECT_TRUE(t->system<AnimationSystem>()->is_shaking(cam));  // 0.33 s in: the later end
    t.step(9);
    EXPECT_LE(std::fabs(pos().y - rest.y), 0.1f);
    t.step(2);
    EXPECT_EQ(pos(), rest);
}

// A position set from outside during a shake becomes the new resting point, so the camera must end
// there and not at the position it had when the shake began.
TEST_F(ShakeFixture, AnimShakeFollowsOutsideMovesHoldsWhenFrozenAndSurvivesDestruction) {
    shake_position(t.world(), cam, {0.3f, 0.3f, 0.3f}, 0.5f);
    t.step(5);
    cam->transform().set_local_position({10, 0, 0});  // the game repositions it meanwhile
    t->set_time_scale(0);
    t.step(5);
    EXPECT_EQ(pos(), Vec3(10, 0, 0));  // frozen: no new offset
    t->set_time_scale(1);
    // With the 5 frames from before the stop this makes 45, past the 30 frames of the 0.5 s shake.
    t.step(40);
    EXPECT_EQ(pos(), Vec3(10, 0, 0));

    shake_position(t.world(), cam, {1, 1, 1}, 1);
    // Destroying the parent takes the camera with it in mid-shake. The steps must cope with the
    // lost target, and a new shake on it is refused.
    t->destroy(t.find("Rig"));
    t.step(3);
    EXPECT_FALSE(shake_position(t.world(), cam, {1, 1, 1}, 1));
}

}  // namespace
}  // namespace dg

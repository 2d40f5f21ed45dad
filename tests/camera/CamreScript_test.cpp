/*
 * Checks the camera shake that follows a rocket hit, from the raised flag to both objects being
 * back at rest. The fixture raises or lowers the flag for one frame, steps the world and stamps
 * each new log line with the game clock; the tests then count those lines and measure the time
 * between them. A hit is followed by a shake line about 0.1 s later and by the return line about
 * 0.5 s after that. The type FlagClearer has to be registered before a scene that names it is
 * loaded.
 */
#include "camera/CamreScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/MatchState.h"
#include "platform/loop/world.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

// Stands in for the gunner controller: lowers the rocket-hit flag in its own update, as the
// gunner does, at the default update order.
class FlagClearer : public Component {
    DG_COMPONENT(FlagClearer, "FlagClearer")
public:
    void update() override { match(world()).isRocketFire = false; }
};

// The cabin with the player's camera inside; the shake sits on the camera. The flag clearer
// comes first in scene order, so only the update order lets the shake see the flag.
const char* kCabin = R"({"objects": [
    {"name": "Gunner", "components": [{"type": "FlagClearer"}]},
    {"name": "Heli", "children": [
        {"name": "heliInterier", "position": [2, 3, 4], "children": [
            {"name": "Main Camera", "position": [0.2, 0.5, 0.1],
             "components": [{"type": "CamreScript"}]}]}]}]})";

struct ShakeFixture : ::testing::Test {
    TestWorld t;
    std::vector<std::pair<std::string, float>> lines;  // log line, game clock when seen
    size_t seen = 0;

    // Runs before each test body, so the registry knows the type by the time kCabin is loaded.
    void SetUp() override { t->registry().add<FlagClearer>(); }
    void frame(bool hit) {
        t.step(1, 1.0f / 60, [&](InputState&) { match(t.world()).isRocketFire = hit; });
        // `seen` moves on with the log, so each line is taken once. Its time is the clock at the
        // end of the frame that wrote it, hence the tolerance of one frame in the timing checks.
        for (; seen < t.log().size(); ++seen) lines.emplace_back(t.log()[seen], t->time());
    }
    std::vector<float> times_of(const std::string& line) const {
        std::vector<float> out;
        for (const auto& [l, time] : lines)
            if (l == line) out.push_back(time);
        return out;
    }
};

void expect_at_rest(TestWorld& t) {
    // ASSERT_TRUE leaves only this helper, not the calling test, but that is enough to keep the
    // lookups below from using a null object.
    ASSERT_TRUE(t.path("Heli/heliInterier/Main Camera"));
    EXPECT_EQ(t.path("Heli/heliInterier/Main Camera")->transform().local_position(),
              CamreScript::kMainCameraRest);
    EXPECT_EQ(t.path("Heli/heliInterier")->transform().local_position(),
              CamreScript::kHeliInterierRest);
}

}  // namespace

TEST_F(ShakeFixture, OneHitShakesOnceAndPutsBothObjectsBackAtRest) {
    t.load(kCabin);
    EXPECT_EQ(t.fields("Heli/heliInterier/Main Camera", "CamreScript")["cameraShakeFactor"], 0.3f);
    frame(true);
    float hit_time = t->time();
    EXPECT_FALSE(match(t.world()).isRocketFire) << "the gunner stand-in cleared it";
    Transform& cam = t.path("Heli/heliInterier/Main Camera")->transform();
    float widest = 0;
    for (int i = 0; i < 60; ++i) {
        frame(false);
        Vec3 p = cam.local_position();
        // The limits apply only until the return line appears. From then on the camera is at
        // kMainCameraRest, which need not be the position the scene gave it.
        if (lines.empty() || lines.back().first != "Back to orignal position") {
            EXPECT_LE(std::fabs(p.x - 0.2f), 0.3f + 1e-5f);
            EXPECT_FLOAT_EQ(p.y, 0.5f) << "side to side only";
            EXPECT_FLOAT_EQ(p.z, 0.1f);
            widest = std::max(widest, std::fabs(p.x - 0.2f));
        }
    }
    // Without this, a camera that never moved would pass the limits above.
    EXPECT_GT(widest, 0.01f) << "the camera did shake";
    auto shakes = times_of("Shake Camera");
    auto backs = times_of("Back to orignal position");
    ASSERT_EQ(shakes.size(), 1u);
    ASSERT_EQ(backs.size(), 1u);
    EXPECT_NEAR(shakes[0] - hit_time, 0.1f, 1.0f / 60 + 1e-4f);
    EXPECT_NEAR(backs[0] - shakes[0], 0.5f, 1.0f / 60 + 1e-4f);
    // Only the shake and return lines may appear, so any extra log line fails here.
    EXPECT_EQ(lines.size(), 2u);
    expect_at_rest(t);
}

TEST_F(ShakeFixture, AFlagHeldForThreeFramesQueuesThreeShakes) {
    // Without the stand-in the flag stays up as long as the test holds it.
    t.load(R"({"objects": [{"name": "heliInterier", "children": [
        {"name": "Main Camera", "components": [{"type": "CamreScript"}]}]}]})");
    // Every frame that sees the flag raised starts a shake of its own; they are not merged, so
    // three frames give three pairs of lines.
    for (int i = 0; i < 3; ++i) frame(true);
    for (int i = 0; i < 60; ++i) frame(false);
    EXPECT_EQ(times_of("Shake Camera").size(), 3u);
    EXPECT_EQ(times_of("Back to orignal position").size(), 3u);
    EXPECT_EQ(t.path("heliInterier/Main Camera")->transform().local_position(),
              CamreScript::kMainCameraRest);
}

TEST_F(ShakeFixture, MissingObjectsAreSkipped) {
    t.load(R"({"objects": [{"name": "Rig", "position": [7, 0, 0],
        "components": [{"type": "CamreScript"}]}]})");
    // Neither of the two named objects exists here, yet the shake still runs to its end and logs
    // its return.
    frame(true);
    for (int i = 0; i < 60; ++i) frame(false);
    EXPECT_EQ(times_of("Back to orignal position").size(), 1u);
    EXPECT_EQ(t.find("Rig")->transform().local_position(), (Vec3{7, 0, 0}))
        << "the shake ends where it began and nothing else moves the rig";
    // Only one of the two present: that one is put back.
    TestWorld t2;
    t2.load(R"({"objects": [{"name": "heliInterier", "position": [9, 9, 9]},
        {"name": "Rig", "components": [{"type": "CamreScript"}]}]})");
    // Called directly, with no hit or step, so only the repositioning itself is tested.
    t2.find("Rig")->get_component<CamreScript>()->CameraRepositioning();
    EXPECT_EQ(t2.find("heliInterier")->transform().local_position(),
              CamreScript::kHeliInterierRest);
}

TEST_F(ShakeFixture, StoppedTimeHoldsThePendingShake) {
    t.load(kCabin);
    frame(true);
    // The hit is already noted but its 0.1 s wait is not over. Sixty frames at scale 0 add nothing
    // to the wait, and once time runs again the shake comes once.
    t->set_time_scale(0);
    for (int i = 0; i < 60; ++i) frame(false);
    EXPECT_TRUE(lines.empty());
    t->set_time_scale(1);
    for (int i = 0; i < 60; ++i) frame(false);
    EXPECT_EQ(times_of("Shake Camera").size(), 1u);
    EXPECT_EQ(times_of("Back to orignal position").size(), 1u);
    expect_at_rest(t);
}

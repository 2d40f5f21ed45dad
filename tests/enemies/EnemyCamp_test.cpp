// A minute of the small enemy camp (content/fixtures/enemy_camp.json): the spawner's troops
// walk up and fire, a rocket trooper launches, the climber hands over, and the enemy
// helicopter arrives, drops four troops and leaves. Checked the way a report reader would:
// through the fields of the state dump, the shared values and the play log.
#include <string>

#include "enemies/HeliAI.h"
#include "enemies/RocketSoldierAI.h"
#include "enemies/enemy_scene.h"
#include "platform/audio/audio.h"
#include "platform/reflect/dump.h"

namespace dg {
namespace {

using namespace test::enemies;
using test::TestWorld;

void load_camp_fixture(TestWorld& t) {
    std::string text, err;
    ASSERT_TRUE(read_text_file(test::content_dir() + "/fixtures/enemy_camp.json", text, err))
        << err;
    json doc = json::parse(text);
    add_sounds(t);
    for (const json& tpl : doc["templates"]) add_template(t, tpl);
    t.load(doc["scene"].dump());
}

int count_named(TestWorld& t, const std::string& name) {
    int n = 0;
    t->walk_scene([&](SceneObject& o) { n += o.name() == name; });
    return n;
}

/// Whether some object of that name plays `clip` on its animation player.
bool any_playing(TestWorld& t, const std::string& name, const char* clip) {
    bool yes = false;
    t->walk_scene([&](SceneObject& o) {
        if (o.name() != name) return;
        if (auto* a = o.get_component<Animation>()) yes |= a->is_playing(clip);
    });
    return yes;
}

TEST(EnemyCamp, AMinuteOfTheCamp) {
    TestWorld t;
    load_camp_fixture(t);
    ObjectRef heli = t.find("EnemyHeli");
    Vec3 heli_start = heli->transform().position();

    t.run_for(0.5f);
    EXPECT_EQ(count_named(t, "Soldier(Clone)"), 2);
    EXPECT_EQ(count_named(t, "Squatter(Clone)"), 2);
    EXPECT_EQ(count_named(t, "Marine_Troop_RocketGun(Clone)"), 1);
    EXPECT_TRUE(any_playing(t, "Soldier(Clone)", "Walk")) << "walking up";

    t.run_for(9.5f);  // 10 s
    EXPECT_EQ(count_named(t, "TopSoldier(Clone)"), 1);
    EXPECT_LT(health(t), 999.0f) << "fire and a rocket";
    json rocket = t.fields("Marine_Troop_RocketGun(Clone)", "RocketSoldierAI");
    EXPECT_EQ(rocket["isAttackAnimationStart"], true);
    EXPECT_EQ(rocket["isRigidBodyAdd"], true);
    EXPECT_TRUE(match(t.world()).isRocketFire) << "a rocket struck the player's station";
    EXPECT_EQ(t.fields("Climber", "StairSoldierAI")["climbUp"], false) << "the climber is up";
    EXPECT_EQ(t.fields("Climber", "SoldierAI")["target"], "Player");

    // A shot troop (as the shot resolution does it): death clip, removed 1.5 s later, and
    // its place is filled again.
    ObjectRef shot = t.find("Squatter(Clone)");
    ASSERT_TRUE(shot);
    shoot(*shot->get_component<Animation>(), "Daying_squat");
    t->destroy(shot, 1.5f);
    int before = t.fields("Spawner", "Enemy Instantiate")["requiredinstaniate"];
    t.run_for(1.6f);
    EXPECT_FALSE(shot);
    EXPECT_EQ(count_named(t, "Squatter(Clone)"), 2);
    EXPECT_EQ(t.fields("Spawner", "Enemy Instantiate")["requiredinstaniate"], before + 1);

    t.run_for(24);  // 35.6 s
    EXPECT_TRUE(match(t.world()).heliArrival);
    EXPECT_EQ(t.fields("EnemyHeli", "HeliAI")["heliArrival"], true);
    EXPECT_EQ(t->system<AudioSystem>()->play_log().count("heli_engine"), 1u);
    t.run_for(5);  // 40.6 s
    EXPECT_EQ(count_named(t, "HeliTrooper(Clone)"), 4) << "four troops dropped";
    Vec3 hover = heli->transform().position();
    EXPECT_LT(hover.y, heli_start.y);
    EXPECT_GT(hover.z, heli_start.z) << "flown in";
    t.run_for(6);  // 46.6 s
    EXPECT_TRUE(t.find("EnemyHeli")->get_component_by_name("HeliAIReturn")->enabled());
    EXPECT_FALSE(t.find("EnemyHeli")->get_component_by_name("HeliAI")->enabled());
    EXPECT_TRUE(t.path("EnemyHeli/Rider1")->get_component_by_name("HeliSoldierAI")->enabled())
        << "riders jumped out";
    t.run_for(13.4f);  // 60 s
    Vec3 gone = heli->transform().position();
    EXPECT_GT(gone.x, hover.x + 20) << "leaving";
    EXPECT_GT(gone.y, hover.y);
    EXPECT_LT(health(t), 1000.0f - 5);

    // What a report shows: the state dump has every soldier's fields.
    json dump;
    dump_scene(t.world().scene(), dump);
    bool saw_trooper = false;
    for (const json& o : dump)
        if (o["path"] == "HeliTrooper(Clone)") saw_trooper = true;
    EXPECT_TRUE(saw_trooper);
}

}  // namespace
}  // namespace dg

// Scene pieces the enemy tests share: the player's station, soldiers with a rigid body, a
// collider and an animation player holding the walk, fire, idle and death clips, and the
// muzzle-flash template. Scenes are built as JSON so each test shows what it puts where.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "core/MatchState.h"
#include "platform/anim/anim.h"
#include "platform/content/loader.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace dg::test::enemies {

using nlohmann::json;

inline json vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }

inline json obj_ref(const std::string& path) { return json{{"ref", path}}; }

/// An empty object at a point (goal points, origin points, "Capsule").
inline json point(const std::string& name, Vec3 at) {
    return json{{"name", name}, {"position", vec(at)}};
}

/// The player's station: a box tagged "Player" around `at` and the aim point "Capsule"
/// inside it, so a ray aimed at "Capsule" meets the box first.
inline json player_station(Vec3 at) {
    return json{
        {"name", "Player"},
        {"tag", "Player"},
        {"position", vec(at)},
        {"components", json::array({json{{"type", "BoxCollider"}, {"size", vec({4, 4, 1})}}})}};
}
inline json capsule(Vec3 at) { return point("Capsule", at); }

/// The shared enemy fire sound.
inline json fire_sound() {
    return json{{"name", "EnemyFireSound"},
                {"components", json::array({json{{"type", "AudioSource"},
                                                 {"clip", {{"sound", "enemy_fire"}}},
                                                 {"loop", true}}})}};
}

/// An animation player with the soldier clips and the four death clips (long, so they
/// are still playing when a test looks).
inline json soldier_anim() {
    json clips = json::array();
    auto clip = [&](const char* n, float len, const char* wrap) {
        clips.push_back(json{{"name", n}, {"length", len}, {"wrapMode", wrap}});
    };
    clip("Walk", 1, "Loop");
    clip("Fire", 0.5f, "Once");
    clip("Idle", 1, "Loop");
    clip("Run", 1, "Loop");
    clip("Die", 30, "Once");
    for (const char* d : {"Daying_on_belt", "Daying_squat", "MRG_Daying_squat", "Daying_on_back"})
        clip(d, 30, "Once");
    return json{{"type", "Animation"}, {"playAutomatically", false}, {"clips", clips}};
}

/// The designer fields every soldier of the family has, for a soldier named `name` that
/// is its own model and walks to `goal`.
inline json soldier_fields(const std::string& type, const std::string& name,
                           const std::string& goal, float attackDist) {
    return json{{"type", type},
                {"attackDist", attackDist},
                {"player", obj_ref(goal)},
                {"model", obj_ref(name)},
                {"moveAnim", {{"clip", "Walk"}}},
                {"attackAnim", {{"clip", "Fire"}}},
                {"idleAnim", {{"clip", "Idle"}}},
                {"flame", {{"template", "Flash"}}},
                {"posGo", obj_ref(name + "/Muzzle")}};
}

/// A soldier at `at` with a rigid body (no gravity unless asked), a capsule collider, the
/// clips and the given behaviours; a child "Muzzle" in front of it.
inline json make_soldier(const std::string& name, Vec3 at, std::initializer_list<json> behaviours,
                         bool gravity = false, const std::string& tag = "Enemy1") {
    json comps = json::array({json{{"type", "Rigidbody"}, {"useGravity", gravity}},
                              json{{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}},
                              soldier_anim()});
    for (const json& b : behaviours) comps.push_back(b);
    return json{{"name", name},
                {"tag", tag},
                {"position", vec(at)},
                {"components", comps},
                {"children", json::array({point("Muzzle", {0, 0.4f, 0.6f})})}};
}

inline std::string scene(std::initializer_list<json> objects) {
    json list = json::array();
    for (const json& o : objects) list.push_back(o);
    return json{{"objects", list}}.dump();
}

/// Loads a template from inline JSON text.
inline void add_template(TestWorld& t, const json& tpl) {
    std::string err;
    ASSERT_TRUE(load_template_text(t.world(), tpl.dump(), "test template", err)) << err;
}
/// Sounds the enemy scenes name, as short clips when the game's generated ones are absent.
inline void add_sounds(TestWorld& t) {
    for (const char* n : {"enemy_fire", "footsteps", "heli_engine", "rocket"})
        if (!t->resources().sound(n)) {
            SoundClip c;
            c.name = n;
            c.samples.assign(4410, 0.0f);
            t->resources().put_sound(std::move(c));
        }
}
/// The muzzle flash: a bare object named "Flash" (and the sounds of add_sounds).
inline void add_flash(TestWorld& t) {
    add_sounds(t);
    add_template(t, json{{"name", "Flash"}});
}

/// Plays a death clip as the shot resolution does (each on its own layer above the walk).
inline void shoot(Animation& a, const std::string& clip) {
    int layer = clip == "Daying_on_belt" ? 2 : clip == "MRG_Daying_squat" ? 4 : 3;
    a.state(clip).layer = layer;
    a.play(clip);
}

inline Animation& anim(TestWorld& t, const std::string& name) {
    return *t.find(name)->get_component<Animation>();
}
inline RigidBody& body(TestWorld& t, const std::string& name) {
    return *t.find(name)->get_component<RigidBody>();
}
inline float health(TestWorld& t) { return match(t.world()).MAX_HEALTH; }

/// Counts muzzle-flash copies as they appear, one frame at a time.
struct FlashCounter {
    ObjectRef last;
    int count = 0;
    void look(TestWorld& t) {
        ObjectRef f = t.find("Flash(Clone)");
        if (f && !(f == last)) ++count;
        if (f) last = f;
    }
};

}  // namespace dg::test::enemies

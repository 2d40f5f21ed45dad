// The shipped level content against the names the game code looks up: objects by name, tags,
// clips, named resources, calls by name and button bindings. A rename on either side breaks
// here with the missing name, not as a level that quietly does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "core/MatchState.h"
#include "platform/anim/anim.h"
#include "platform/anim/renderers.h"
#include "platform/audio/audio.h"
#include "platform/content/expand.h"
#include "platform/content/resources.h"
#include "platform/gui/ui.h"
#include "platform/physics/physics.h"
#include "platform/reflect/reflect.h"
#include "platform/render/camera.h"
#include "support/test_world.h"

using dg::test::TestWorld;
using nlohmann::json;

namespace {

// All ten levels live in this one scene; LevelWorld picks the level through Levelselected, not
// through the scene number.
constexpr int kLevelScene = 2;
// These spellings are data, matched letter for letter against the clip names in the templates.
// Tidying one here alone makes the troop test fail.
const char* const kDeathClips[] = {"Daying_on_belt", "Daying_squat", "MRG_Daying_squat",
                                   "Daying_on_back"};
// The troop test checks this set both ways: a troop with a tag outside it fails, and so does a tag
// in it that no troop carries.
const std::set<std::string> kEnemyTags = {"Enemy1",   "Enemy2",           "Enemy3",
                                          "TopEnemy", "HeliStandingEnemy", "HeliSittingEnemy"};

/// The level scene loaded as the menu would start level `level`, a few frames in.
struct LevelWorld {
    TestWorld t;
    explicit LevelWorld(int level, int frames = 3) {
        // Set before the scene loads, so its objects find the chosen level from their first frame.
        // The steps afterwards let start-up code run before a test looks at the result.
        match(t.world()).Levelselected = level;
        t.load_scene(kLevelScene);
        t.step(frames);
    }
};

/// A shipped template as the loader sees it: its base applied, its named clips filled in.
json read_template(const std::string& name) {
    dg::Resources r;
    r.set_content_dir(dg::test::content_dir());
    json j;
    bool exists = false;
    std::string err;
    // ASSERT returns without a value and does not compile in a function that returns json, so a
    // failed read is only recorded and the caller goes on with whatever j holds.
    EXPECT_TRUE(dg::read_template_json(r, name, j, exists, err)) << err;
    return j;
}

// The result points into `o`, so that JSON must outlive it. Null means either no component list or
// no component of the type; with several of one type the first is returned.
const json* component(const json& o, const std::string& type) {
    if (!o.contains("components")) return nullptr;
    for (const auto& c : o["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}

/// Every object of a template or scene file, with its path, depth first.
void walk(const json& o, const std::string& parent, const std::function<void(const json&, const std::string&)>& fn) {
    // The root's path is its bare name, so a root "Troop" with a child "Gun" gives "Troop" and
    // then "Troop/Gun". References inside templates have the same form, which lets the troop test
    // compare the two as text.
    std::string path = parent.empty() ? o.value("name", "") : parent + "/" + o.value("name", "");
    fn(o, path);
    if (o.contains("children"))
        for (const auto& c : o["children"]) walk(c, path, fn);
}

// The const operator[] cannot add a missing key, so the caller must pass an Animation that has a
// "clips" list whose entries are named. Duplicate names fold into one.
std::set<std::string> clip_names(const json& animation) {
    std::set<std::string> out;
    for (const auto& c : animation["clips"]) out.insert(c["name"].get<std::string>());
    return out;
}

// Gives false for a null component and for one without a method table, so the result of a lookup
// by name can be passed straight in and a missing component shows up as a failed expectation.
bool has_method(dg::Component* c, const std::string& name) {
    const dg::MethodTable* t = c ? c->methods() : nullptr;
    return t && t->find(name) != nullptr;
}

}  // namespace

// Builds a new world for each level and looks at all ten groups in it: with level 3 selected,
// Level3 must be active and the other nine must not. The group lookup is an ASSERT because the
// reference is followed on the next line.
TEST(ContentContract, EveryLevelLoadsAndShowsOnlyItsOwnGroup) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelWorld lw(level);
        EXPECT_TRUE(lw.t->fatal_error().empty()) << lw.t->fatal_error();
        for (int other = 1; other <= 10; ++other) {
            dg::ObjectRef g = lw.t.path("Levels/Level" + std::to_string(other));
            ASSERT_TRUE(g) << "Levels/Level" << other;
            EXPECT_EQ(g->active_self(), other == level) << "Level" << other;
        }
    }
}

// Repeats the lookups for levels 1 to 4, since a name may resolve in one level and be absent in
// another, as EnemyHelicopter is in level 1.
TEST(ContentContract, NamedObjectsAndTheirPartsResolve) {
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelWorld lw(level);
        for (const char* name : {"Player", "Capsule", "EnemyFireSound", "Main Camera", "heliInterier",
                                 "Enemy_Origin_pt1", "Enemy_Origin_pt2", "Enemy_Origin_pt3",
                                 "Enemy_Origin_pt4", "Enemy_Origin_pt5", "Enemy_Origin_pt6", "ins"})
            EXPECT_TRUE(lw.t.find(name)) << name;

        // Enemy fire must first meet a collider tagged "Player" on its way to the aim point.
        for (const char* name : {"Player", "Capsule"}) {
            dg::ObjectRef o = lw.t.find(name);
            ASSERT_TRUE(o) << name;
            EXPECT_EQ(o->tag(), "Player") << name;
            EXPECT_NE(o->get_component<dg::Collider>(), nullptr) << name;
        }
        EXPECT_NE(lw.t.find("EnemyFireSound")->get_component<dg::AudioSource>(), nullptr);

        // The gun station sits on the main camera.
        dg::ObjectRef cam = lw.t.find("Main Camera");
        EXPECT_EQ(cam->tag(), "MainCamera");
        // The pointers are compared, so the world must choose this very camera as its main one,
        // even in level 1 where an intro camera is active too.
        EXPECT_EQ(dg::main_camera(lw.t.world()), cam->get_component<dg::Camera>());
        for (const char* type : {"GameManager", "MouseLock", "AudioSource", "Camera"})
            EXPECT_NE(cam->get_component_by_name(type), nullptr) << type;
        EXPECT_FLOAT_EQ(cam->get_component<dg::Camera>()->fieldOfView, 40.0f);
        EXPECT_NE(lw.t.find("Helicopter")->get_component_by_name("CameraRotation"), nullptr);
        EXPECT_FALSE(lw.t->find_all_with_tag("Metal").empty());
    }
}

TEST(ContentContract, GunStationFieldsPointAtWorkingParts) {
    LevelWorld lw(1);
    // On a json that is not const, operator[] yields null for a missing key. A field renamed in
    // the component therefore fails the loop below just as a reference left empty does.
    json gm = lw.t.fields("Helicopter/Player/Main Camera", "GameManager");
    for (const char* f : {"prefebFE", "GunMachine", "explosion", "shellgun1", "shellgun2", "tick", "golagun",
                          "golagunfire", "golasd", "golfire", "muzzleFlash", "rotationScript", "cameraPos",
                          "KillText", "prefebFireEffect", "targetPointer", "enemytargetpointer",
                          "pointer_temp", "guiSkin", "ReloadSound", "playerBurstSound", "shellSound",
                          "playerGotHit", "explosionSound", "hit1EnemyDownSound",
                          "hit2GoodShotCommanderSound", "hit3WellDoneSound", "hit4TheActionsHereSound",
                          "hit5TheyWontGetAwaySound"})
        EXPECT_FALSE(gm[f].is_null()) << f;

    // Both guns pace their shots with a short "Fire" played once, and have "Reload".
    for (const char* gun : {"Helicopter/Player/Main Camera/Guns/Gun0", "Helicopter/Player/Main Camera/Guns/Gun1"}) {
        dg::ObjectRef g = lw.t.path(gun);
        ASSERT_TRUE(g) << gun;
        auto* a = g->get_component<dg::Animation>();
        ASSERT_NE(a, nullptr) << gun;
        // This is an ASSERT because the checks below read the state of the "Fire" clip.
        ASSERT_TRUE(a->has_clip("Fire")) << gun;
        EXPECT_TRUE(a->has_clip("Reload")) << gun;
        EXPECT_EQ(a->state("Fire").wrap, dg::WrapMode::Once) << gun;
        // With one play of the clip per shot, the 0.2 s limit comes to about five shots a second;
        // a longer clip would slow the gun.
        EXPECT_LE(a->state("Fire").length, 0.2f) << gun;
        EXPECT_FALSE(a->is_playing()) << gun << " must be ready to fire at start";
    }

    // The HUD's pictures come from named resources.
    for (const char* tex : {"snipper", "texSnipper", "clockBG", "clockFG", "hud1", "hud2"})
        EXPECT_NE(lw.t->resources().texture(tex), nullptr) << tex;
}

// Reads the template files from disk without starting a world. A troop is an object at any depth
// that carries one of the five AI types listed below, so a new template is picked up by itself,
// but a new AI type must be added to the list.
TEST(ContentContract, TroopTemplatesCarryTagColliderBodyAndClipsOnTheirRoot) {
    const std::string dir = dg::test::content_dir() + "/templates";
    std::set<std::string> tags_seen;
    int troops = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The loader wants a template's name, not its file name, so the extension is dropped:
        // "Trooper.json" would be asked for as "Trooper".
        json t = read_template(entry.path().stem().string());
        walk(t, "", [&](const json& o, const std::string& path) {
            const json* ai = nullptr;
            for (const char* type : {"SoldierAI", "HeliSoldierAttackAI", "StairSoldierAI", "HeliSoldierAI",
                                     "RocketSoldierAI"})
                if (!ai) ai = component(o, type);
            // Objects without a troop behaviour leave here, before they are counted or held to the
            // rules for troops.
            if (!ai) return;
            SCOPED_TRACE(entry.path().filename().string() + ": " + path);
            ++troops;
            std::string tag = o.value("tag", "");
            EXPECT_TRUE(kEnemyTags.count(tag)) << "tag " << tag;
            tags_seen.insert(tag);
            EXPECT_TRUE(component(o, "Rigidbody"));
            EXPECT_TRUE(component(o, "CapsuleCollider") || component(o, "BoxCollider"));
            const json* anim = component(o, "Animation");
            // ASSERT returns from the lambda only, so a troop without an Animation is given up
            // before the pointer is followed and the walk goes on with the next object.
            ASSERT_TRUE(anim);
            std::set<std::string> clips = clip_names(*anim);
            for (const char* d : kDeathClips) EXPECT_TRUE(clips.count(d)) << d;
            // the clips the behaviours name exist, and the animated body is this object
            for (const auto& c : o["components"])
                for (const char* f : {"moveAnim", "attackAnim", "idleAnim", "IdleAnim", "runAnim", "dieAnim"})
                    if (c.contains(f)) {
                        // The clip name sits one level down: {"moveAnim": {"clip": "Run"}} passes
                        // only if "Run" is among the clips of this same object.
                        EXPECT_TRUE(clips.count(c[f]["clip"].get<std::string>())) << f;
                    }
            // The reference is a path from the template's root, so a troop "B" under a root "A"
            // must say "A/B". A troop copied or moved with its old reference fails here.
            EXPECT_EQ((*ai)["model"]["ref"], path);
        });
    }
    // Without a minimum, a folder with no troops would skip the per-troop checks and leave nothing
    // but the tag comparison to notice it.
    EXPECT_GE(troops, 10);
    EXPECT_EQ(tags_seen, kEnemyTags) << "every enemy tag has troops that carry it";
}

TEST(ContentContract, RocketTrooperCarriesItsRocket) {
    json t = read_template("Marine_Troop_RocketGun");
    EXPECT_EQ(t["name"], "Marine_Troop_RocketGun");
    int rockets = 0;
    walk(t, "", [&](const json& o, const std::string&) {
        if (o.value("name", "") != "Rocket") return;
        ++rockets;
        EXPECT_TRUE(component(o, "TrailRenderer"));
        EXPECT_TRUE(component(o, "RocketCollision"));
        EXPECT_FALSE(component(o, "Rigidbody")) << "the first firing cycle adds the body";
    });
    EXPECT_EQ(rockets, 1) << "each rocket object launches one rocket per cycle";

    // Spawned by a level's ground spawner, the copy bears the name the rocket soldier looks up.
    LevelWorld lw(3, 2);
    // The spawner has only the two frames stepped after the load. The name is the template's with
    // "(Clone)" added, so renaming the template breaks this lookup as well.
    EXPECT_TRUE(lw.t.find("Marine_Troop_RocketGun(Clone)"));
}

TEST(ContentContract, HelicopterSortieIsWiredForLevelsTwoToFour) {
    for (int level = 2; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelWorld lw(level);
        // For level 3 this gives "Levels/Level3/EnemyHelicopter"; the rider paths further down are
        // built on it.
        std::string heli = "Levels/Level" + std::to_string(level) + "/EnemyHelicopter";
        json seq = lw.t.fields(heli, "HeliScriptInvoke");
        for (const char* f : {"ArrivingScript", "DepartingScript", "heliSittingEnemyScriptOn",
                              "heliStandingEnemy2ScriptOn", "heliStandingEnemy1ScriptOn",
                              "heliStandingEnemy3ScriptOn", "heliEnemyInstantiation", "enemyHeliAudio"})
            EXPECT_FALSE(seq[f].is_null()) << f;
        dg::ObjectRef h = lw.t.path(heli);
        ASSERT_TRUE(h);
        EXPECT_NE(h->get_component_by_name("AudioSource"), nullptr);
        for (const char* type : {"HeliAI", "HeliAIReturn", "HeliEnemyInstantiate"}) {
            dg::Component* c = h->get_component_by_name(type);
            ASSERT_NE(c, nullptr) << type;
            EXPECT_FALSE(c->enabled()) << type << " waits for its moment";
        }
        // the four riders: tagged as helicopter troopers, their behaviour off until the jump-out
        int sitting = 0, standing = 0;
        // An empty reference converts to false and adds nothing, so only objects that resolve are
        // counted.
        for (dg::ObjectRef r : lw.t->find_all_with_tag("HeliSittingEnemy")) sitting += bool(r);
        for (dg::ObjectRef r : lw.t->find_all_with_tag("HeliStandingEnemy")) standing += bool(r);
        // One sitting and three standing riders are the four named below. The count covers the
        // whole level, so another object found with either tag breaks it too.
        EXPECT_EQ(sitting, 1);
        EXPECT_EQ(standing, 3);
        for (const char* name : {"RiderSit", "RiderStand1", "RiderStand2", "RiderStand3"}) {
            dg::ObjectRef r = lw.t.path(heli + "/Cabin/" + name);
            ASSERT_TRUE(r) << name;
            EXPECT_FALSE(r->get_component_by_name("HeliSoldierAI")->enabled()) << name;
        }
    }
    LevelWorld first(1);
    EXPECT_FALSE(first.t.find("EnemyHelicopter")) << "level 1 has no sortie";
}

// These methods are reached by a name held as text, so the compiler does not notice when one is
// renamed. The first half checks a list of names kept here; the second checks the bindings found
// on the scene's own buttons.
TEST(ContentContract, CallsByNameAndButtonsReachRealMethods) {
    // Level 3 has both the helicopter sortie and the rocket trooper. The trooper is spawned after
    // the load, so the frames must run before RocketSoldierAI can be found.
    LevelWorld lw(3, 4);
    // delayed and repeating calls the behaviours make on themselves
    const std::vector<std::pair<const char*, std::vector<const char*>>> calls = {
        {"GameInner", {"waitlevel_one", "InvokeLevelComplete", "WinAdShow", "pause", "Resume", "Restart",
                       "MainMenub", "NextLevel"}},
        {"GameManager", {"Shake", "StopShake", "BulletFire", "autoFire", "manual_Fire", "change_gun",
                         "ReloadWeapon"}},
        {"CamreScript", {"Shake", "CameraRepositioning"}},
        {"SoldierAI", {"EnemySound"}},
        {"RocketSoldierAI", {"Anim", "ZombieRun", "HideRocket"}},
        {"Enemy Instantiate", {"TopEnemyInvoke"}},
        {"HeliScriptInvoke", {"HeliflyToArrive", "StartHeliAudio", "StopHeliAudio"}},
        {"HeliAI", {"heliReadyToFly", "EnemiesJumpOut", "ShouldInstantiateHeliEnemy"}},
    };
    for (const auto& [type, names] : calls) {
        dg::Component* c = nullptr;
        lw.t->walk_scene([&](dg::SceneObject& o) {
            // The first component of the type is enough, since only its method names are looked
            // at.
            if (!c) c = o.get_component_by_name(type);
        });
        ASSERT_NE(c, nullptr) << type << " is in the level";
        for (const char* m : names) EXPECT_TRUE(has_method(c, m)) << type << "." << m;
    }

    // every button of the level, the panels' included, calls a method its target has, and
    // every on-screen operation has its button
    std::set<std::string> bound;
    lw.t->walk_scene([&](dg::SceneObject& o) {
        auto* b = o.get_component<dg::Button>();
        if (!b) return;
        ASSERT_FALSE(b->onClick.empty()) << o.name();
        for (const auto& bind : b->onClick) {
            // ASSERT leaves the lambda, so an empty target also keeps this button's later bindings
            // out of `bound`. An operation may then be reported below as having no button although
            // its binding exists.
            ASSERT_TRUE(bind.target) << o.name();
            EXPECT_TRUE(has_method(bind.target->get_component_by_name(bind.component), bind.method))
                << o.name() << " -> " << bind.component << "." << bind.method;
            // Stored as "GameInner.pause", the form used in the list below. The target object is
            // not part of it, so two buttons for one operation count once.
            bound.insert(bind.component + "." + bind.method);
        }
    });
    for (const char* m : {"GameInner.pause", "GameInner.Resume", "GameInner.Restart", "GameInner.MainMenub",
                          "GameInner.NextLevel", "GameManager.BulletFire", "GameManager.autoFire",
                          "GameManager.manual_Fire", "GameManager.change_gun", "GameManager.ReloadWeapon"})
        EXPECT_TRUE(bound.count(m)) << m << " has no button";
}

TEST(ContentContract, LevelControllerHasEveryPerLevelEntry) {
    LevelWorld lw(1);
    json gi = lw.t.fields("GameController", "GameInner");
    for (const char* f : {"EnemyToShow", "cut_scene_camera", "objectives", "obj_text"}) {
        // A missing field reads as null, which is not an array, so a renamed list stops here
        // before its size is compared.
        ASSERT_TRUE(gi[f].is_array()) << f;
        // One entry for each of the ten levels that the first test loads; adding a level means
        // extending these four lists and both counts.
        ASSERT_EQ(gi[f].size(), 10u) << f;
        for (const auto& e : gi[f]) EXPECT_FALSE(e.is_null()) << f;
    }
    for (const char* f : {"pausepenel", "gameoverpanel", "gamewinpanel", "pausebutton", "killtext",
                          "rfbs_control", "level4", "level5", "level6", "ch", "button", "buttons"})
        EXPECT_FALSE(gi[f].is_null()) << f;
    // the result panels start hidden: their advert request belongs to the moment they show
    for (const char* p : {"HUD/Panels/PausePanel", "HUD/Panels/GameOverPanel", "HUD/Panels/GameWinPanel"}) {
        dg::ObjectRef o = lw.t.path(p);
        ASSERT_TRUE(o) << p;
        // This checks the panel's own switch. A check through the hierarchy would also pass for a
        // panel left on under a hidden parent.
        EXPECT_FALSE(o->active_self()) << p;
    }
    json lca = lw.t.fields("HUD/Panels/GameWinPanel", "level_complete_analytics");
    EXPECT_GE(lca["Levelnumber"].size(), 4u);
    EXPECT_FALSE(lw.t.fields("HUD/Panels/GameWinPanel", "money")["moneyReward"].is_null());
    // each intro camera draws over the gun camera and flies over the camp for its level
    dg::ObjectRef intro = lw.t.path("IntroCameras/IntroCam_L1");
    ASSERT_TRUE(intro);
    EXPECT_TRUE(intro->active_self()) << "level 1's intro is running";
    // The depth is compared with 0, not with the gun camera's own value, so this proves the
    // drawing order only while the gun camera stays at 0 or below.
    EXPECT_GT(intro->get_component<dg::Camera>()->depth, 0.0f);
    // The default three frames have run by now, so the clip must have started by itself and still
    // be going.
    EXPECT_TRUE(intro->get_component<dg::Animation>()->is_playing("FlyOver"));
}

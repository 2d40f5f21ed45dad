// The gun station on a small range: the gun camera with its controller looks down +z at
// an enemy standing 9 units away; a metal wall stands behind it. Real physics ray casts,
// real clips, the real GUI pass.
#include "gunner/GameManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/MatchState.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/content/loader.h"
#include "platform/gui/gui_system.h"
#include "platform/render/camera.h"
#include "support/test_world.h"

namespace dg {
namespace {

using nlohmann::json;

// Runs the gun station in a small world built from JSON text and checks scores, kills, sounds,
// effects, HUD drawing and match state after counted frames. The fixture registers sounds and a
// spark template, lets a test edit the parsed scene, loads it, and then reads results from
// component fields, the audio log and the GUI draw list. Match state and preferences belong to the
// world, so a test that swaps in a new world sets them after the swap. Waits for a due time are
// written with a margin in frames, so that rounding does not decide a test.
constexpr float kDt = 1.0f / 60.0f;

// Edits reach parts of this scene by position, so the order matters: GameManager is the camera's
// third component, Daying_squat the enemy's third clip, Gun0 the first child of Guns and FE the
// first child of FX. Camera, enemy and wall share x = 0 and y = 1, so the ray meets the enemy
// first, and the wall once the enemy is moved aside.
const char* kRange = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, 0], "components": [
    {"type": "Camera"},
    {"type": "AudioSource", "play_on_awake": false},
    {"type": "GameManager",
     "prefebFE": {"ref": "FX/FE"}, "GunMachine": {"ref": "Guns/Gun0"},
     "explosion": {"ref": "FX/Explosion"},
     "shellgun1": {"ref": "FX/Shell1"}, "shellgun2": {"ref": "FX/Shell2"},
     "guns": [{"ref": "Guns/Gun0"}, {"ref": "Guns/Gun1"}], "tick": {"ref": "UI/Tick"},
     "golagun": {"ref": "Guns/Gun1"}, "golagunfire": {"ref": "FX/GolaFire"},
     "golasd": {"ref": "Sounds/Golasd"}, "golfire": {"ref": "Sounds/Golfire"},
     "ReloadSound": {"sound": "reload"}, "playerBurstSound": {"sound": "empty"},
     "shellSound": {"sound": "shot"}, "playerGotHit": {"sound": "ouch"},
     "muzzleFlash": {"ref": "FX/Flash"}, "rotationScript": {"ref": "Orbit"},
     "cameraPos": {"ref": "Main Camera"}, "explosionSound": {"sound": "boom"},
     "KillText": {"ref": "UI/Kills"},
     "prefebFireEffect": {"template": "TestSpark"},
     "targetPointer": {"texture": "crosshair"}, "enemytargetpointer": {"texture": "crosshair_enemy"},
     "pointer_temp": {"texture": "crosshair_metal"},
     "hit1EnemyDownSound": {"sound": "radio1"}, "hit2GoodShotCommanderSound": {"sound": "radio2"},
     "hit3WellDoneSound": {"sound": "radio3"}, "hit4TheActionsHereSound": {"sound": "radio4"},
     "hit5TheyWontGetAwaySound": {"sound": "radio5"},
     "guiSkin": {"skin": "gameplayHud"}}]},
  {"name": "Enemy", "tag": "Enemy2", "position": [0, 1, 10], "components": [
    {"type": "BoxCollider", "size": [1, 2, 1]},
    {"type": "Animation", "playAutomatically": false, "clips": [
      {"name": "Walk", "length": 1, "wrapMode": "Loop"},
      {"name": "Daying_on_belt", "length": 3}, {"name": "Daying_squat", "length": 2},
      {"name": "MRG_Daying_squat", "length": 2}, {"name": "Daying_on_back", "length": 2}]}]},
  {"name": "Wall", "tag": "Metal", "position": [0, 1, 20], "components": [
    {"type": "BoxCollider", "size": [20, 20, 1]}]},
  {"name": "Guns", "children": [
    {"name": "Gun0", "components": [{"type": "Animation", "playAutomatically": false, "clips": [
      {"name": "Fire", "length": 0.1}, {"name": "Reload", "length": 0.5}]}]},
    {"name": "Gun1", "active": false, "components": [{"type": "Animation", "playAutomatically": false,
      "clips": [{"name": "Fire", "length": 0.1}, {"name": "Reload", "length": 0.5}]}]}]},
  {"name": "FX", "children": [
    {"name": "FE", "active": false}, {"name": "Shell1", "active": false},
    {"name": "Shell2", "active": false}, {"name": "GolaFire", "active": false},
    {"name": "Explosion", "active": false, "components": [{"type": "ParticleSystem", "burstCount": 20}]},
    {"name": "Flash", "components": [{"type": "MeshRenderer", "mesh": "Quad"}]}]},
  {"name": "Sounds", "children": [
    {"name": "Golasd", "active": false, "components": [{"type": "AudioSource", "clip": {"sound": "gunloop"}, "loop": true}]},
    {"name": "Golfire", "active": false, "components": [{"type": "AudioSource", "clip": {"sound": "gunloop"}, "loop": true}]}]},
  {"name": "UI", "children": [
    {"name": "Tick"}, {"name": "Kills", "components": [{"type": "Text"}]}]},
  {"name": "Player", "position": [0, 0.392745, 0]},
  {"name": "heliInterier", "position": [0, 1.3, 0]},
  {"name": "Orbit", "components": [{"type": "CameraRotation"}]}
]})";

// The template destroys itself after 1 s, well after the 0.25 s at which timed effects are
// removed, so a test can tell the two endings apart.
const char* kSpark = R"({"name": "TestSpark", "components": [{"type": "AutoDestroy", "time": 1}]})";

/// The on-screen fire control held down: calls BulletFire in every frame's updates.
class HeldFireButton : public Component {
    DG_COMPONENT(HeldFireButton, "HeldFireButton")
public:
    // Null until the test sets it; an update before that does nothing.
    GameManager* target = nullptr;
    void update() override {
        if (target) target->BulletFire();
    }
};

/// Pointer at a GUI point (top-left origin), as the left mouse button.
std::function<void(InputState&)> mouse(float x, float y, bool held) {
    return [=](InputState& in) {
        in.set_mouse_position({x, 720 - y});
        in.set_mouse_button(MouseButton::Left, held);
    };
}

struct GameManagerRange : ::testing::Test {
    test::TestWorld t;

    /// The range, with `edit` applied to the scene JSON first.
    void load(const std::function<void(json&)>& edit = nullptr) {
        // Each clip is 800 samples at 8000 Hz, a tenth of a second. The clips and the spark
        // template are put in place before the scene is loaded, because the scene refers to them
        // by name.
        for (const char* s : {"reload", "empty", "shot", "ouch", "boom", "gunloop", "radio1",
                              "radio2", "radio3", "radio4", "radio5"})
            t->resources().put_sound(SoundClip{s, 8000, std::vector<float>(800, 0.1f), ""});
        std::string err;
        ASSERT_TRUE(load_template_text(t.world(), kSpark, "TestSpark", err)) << err;
        json scene = json::parse(kRange);
        if (edit) edit(scene);
        t.load(scene.dump());
    }
    // Looks through the top-level objects, so Gun0 or FE must be reached through their parent's
    // children. A name that is not found gives a shared null value, and an edit made through that
    // does not reach the scene.
    static json& object(json& scene, const std::string& name) {
        for (auto& o : scene["objects"])
            if (o["name"] == name) return o;
        static json none;
        return none;
    }
    static json& manager(json& scene) { return object(scene, "Main Camera")["components"][2]; }

    // Looked up again on each call, because a test may have swapped in another world and a kept
    // pointer would still refer to the old one.
    GameManager* gm() { return t.find("Main Camera")->get_component<GameManager>(); }
    json f() { return t.fields("Main Camera", "GameManager"); }
    int score() { return f()["score"].get<int>(); }
    const AudioLog& sounds() { return t->system<AudioSystem>()->play_log(); }
    // Adds up the five radio clips, so a test can count the hits that were answered without
    // depending on which call was played.
    size_t radio_calls() {
        size_t n = 0;
        for (const char* r : {"radio1", "radio2", "radio3", "radio4", "radio5"})
            n += sounds().count(r);
        return n;
    }
    Animation* anim(const std::string& path) { return t.path(path)->get_component<Animation>(); }
    void move(const std::string& path, Vec3 p) { t.path(path)->transform().set_position(p); }
    /// Takes the enemy out of the line of fire (the ray then meets the wall).
    void clear_line() { move("Enemy", {50, 1, 10}); }
    const DrawList2D& draws() { return t->system<GuiSystem>()->draw_list(); }
    // Gives the first match in drawing order, or null when the picture is not drawn. The pointer
    // leads into the draw list, so take it again after a step.
    const DrawCmd2D* drawn(const std::string& texture) {
        for (const auto& c : draws())
            if (c.texture && c.texture->name == texture) return &c;
        return nullptr;
    }
    /// The cross-hair as drawn now (whichever picture targetPointer holds).
    const DrawCmd2D* crosshair() {
        // A field that is not a string counts as no cross-hair. With the high-contrast setting the
        // drawn picture has another name than this field, so that test calls drawn() directly.
        json name = f()["targetPointer"];
        return name.is_string() ? drawn(name.get<std::string>()) : nullptr;
    }
    int count_drawn(const std::string& texture) {
        int n = 0;
        for (const auto& c : draws()) n += c.texture && c.texture->name == texture;
        return n;
    }
    // Press and release take a frame each, because the sniper button acts on the release and not
    // on the press.
    void click(float x, float y) {
        t.step_input(mouse(x, y, true));
        t.step_input(mouse(x, y, false));
    }
};

// ---- magazine, pacing, reload ----

TEST_F(GameManagerRange, ThirtyShotsThenAReloadAtOnceAndNothingForThreeToFourSeconds) {
    for (bool last_shot_meets_enemy : {false, true}) {
        SCOPED_TRACE(last_shot_meets_enemy ? "last shot meets an enemy"
                                           : "last shot meets the wall");
        test::TestWorld fresh;
        std::swap(t, fresh);  // a fresh range per case
        // In fire mode the ray is cast from the fire control, here the held button, so the gun
        // goes on shooting with no enemy in line.
        load([](json& s) { manager(s)["firing"] = true; });
        clear_line();
        t->create_object("FireButton")->add_component<HeldFireButton>()->target = gm();
        std::vector<double> shots;
        int flash_frames = 0;
        for (int frame = 0; frame < 60 * 10 && shots.size() < 31; ++frame) {
            size_t before = sounds().count("shot");
            // Twenty-nine shots are done, so the enemy steps in for the thirtieth, the one that
            // empties the magazine. The earlier shots meet the wall in both cases.
            if (shots.size() == 29 && last_shot_meets_enemy) move("Enemy", {0, 1, 10});
            t.step(1);
            if (sounds().count("shot") > before) shots.push_back(t->time());
            flash_frames += t.path("FX/Flash")->get_component<MeshRenderer>()->visible();
        }
        ASSERT_EQ(shots.size(), 31u);
        // The Fire clip lasts 0.1 s, or six frames, and the tolerance of 0.02 s leaves room for
        // one frame more or less. The pause before shot 31 is the reload and is checked apart.
        for (size_t i = 1; i < 30; ++i)
            EXPECT_NEAR(shots[i] - shots[i - 1], 0.1, 0.02) << "paced by the Fire clip, shot " << i;
        double gap = shots[30] - shots[29];
        EXPECT_GT(gap, 3.0);
        // One frame is added to the upper limit because a shot can only fall on a frame, so the
        // end of the lock-out may be noticed up to a frame late.
        EXPECT_LE(gap, 4.0 + kDt);
        EXPECT_EQ(sounds().count("reload"), 1u) << "the emptying shot reloads at once";
        // Both cases reload once, but the empty sound belongs to the case where the last round
        // meets an enemy.
        EXPECT_EQ(sounds().count("empty"), last_shot_meets_enemy ? 1u : 0u);
        EXPECT_EQ(f()["countReload"], 90);
        EXPECT_EQ(flash_frames, int(shots.size())) << "flash only in frames with a shot";
    }
}

TEST_F(GameManagerRange, AnEnemyUnderTheCrossHairDrawsFireWithoutInput) {
    load([](json& s) {
        // A death clip that ends before every next frame keeps the enemy a live target.
        object(s, "Enemy")["components"][1]["clips"][2]["length"] = 0.005;
    });
    t.step(31);
    // Shots every time the Fire clip has ended: frames 1, 7, 13, 19, 25, 31.
    EXPECT_EQ(sounds().count("shot"), 6u);
    // 30 - 6 = 24: a shot costs one round, although the resolver runs three times for it.
    EXPECT_EQ(f()["playerGunBurst"], 24);
    EXPECT_EQ(f()["targetPointer"], "crosshair_enemy");
    for (const char* p :
         {"FX/FE", "FX/Shell1", "FX/Shell2", "FX/GolaFire", "Sounds/Golasd", "Sounds/Golfire"})
        EXPECT_TRUE(t.path(p)->active_self()) << p;
}

// ---- shot resolution ----

TEST_F(GameManagerRange, Enemy2HitScoresOnceDiesSlowOnLayerThreeAndGoesAfterOneAndAHalfSeconds) {
    load();
    ObjectRef enemy = t.find("Enemy");
    t.step(1);
    // The shot runs the resolver three times, yet the score rises once: a hit while the death clip
    // plays adds nothing.
    EXPECT_EQ(score(), 10);
    EXPECT_EQ(radio_calls(), 1u);
    const ClipState& s = anim("Enemy")->state("Daying_squat");
    EXPECT_TRUE(s.playing());
    // At this speed the 2 s clip takes about 2.86 s, so it is still playing when the body is
    // removed at 1.5 s and no second score can come in between.
    EXPECT_FLOAT_EQ(s.speed, 0.7f);
    EXPECT_EQ(s.layer, 3);
    double first_hit = t->time();
    while (t->time() < first_hit + 1.5 - 2 * kDt) t.step(1);
    EXPECT_TRUE(enemy) << "still there just before 1.5 s";
    EXPECT_EQ(score(), 10) << "hits during the death clip add nothing";
    EXPECT_EQ(radio_calls(), 1u);
    // The wait above ended between one and two frames short of 1.5 s, so three more frames are
    // sure to pass it.
    t.step(3);
    EXPECT_FALSE(enemy);
}

TEST_F(GameManagerRange, ResolverTableByTag) {
    // In these rows the body goes before its death clip ends: Enemy1 after 2.5 s of a 3 s clip,
    // the others after 1.5 s of 2 / 0.7 = 2.86 s. That keeps the score at one hit per body.
    struct Case {
        const char* tag;
        const char* clip;
        float speed;  // 1: the clip's own speed is left alone
        int layer;
        float gone_after;
    } cases[] = {
        {"Enemy1", "Daying_on_belt", 1, 2, 2.5f},
        {"Enemy2", "Daying_squat", 0.7f, 3, 1.5f},
        {"Enemy3", "MRG_Daying_squat", 0.7f, 4, 1.5f},
        {"TopEnemy", "Daying_on_back", 0.7f, 3, 1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        test::TestWorld fresh;
        std::swap(t, fresh);
        // The enemy carries all four death clips, so the tag alone decides which one plays, at
        // what speed and on which layer.
        load([&](json& s) { object(s, "Enemy")["tag"] = c.tag; });
        ObjectRef enemy = t.find("Enemy");
        t.step(1);
        EXPECT_EQ(score(), 10);
        const ClipState& st = anim("Enemy")->state(c.clip);
        EXPECT_TRUE(st.playing());
        EXPECT_FLOAT_EQ(st.speed, c.speed);
        EXPECT_EQ(st.layer, c.layer);
        double hit_at = t->time();
        while (t->time() < hit_at + c.gone_after - 2 * kDt) t.step(1);
        EXPECT_TRUE(enemy);
        t.step(3);
        EXPECT_FALSE(enemy);
    }
}

TEST_F(GameManagerRange, ABodyWhoseDeathClipHasEndedScoresAgain) {
    load([](json& s) {
        object(s, "Enemy")["components"][1]["clips"][2]["length"] = 0.35;  // 0.5 s at speed 0.7
    });
    t.step(1);
    EXPECT_EQ(score(), 10);
    // At 0.45 s the death clip is still running, and 0.1 s later it is past its 0.5 s. Both
    // moments lie well before the body's removal at 1.5 s.
    t.run_for(0.45f);
    EXPECT_EQ(score(), 10);
    t.run_for(0.1f);
    EXPECT_EQ(score(), 20) << "the clip ended; the body is still there and scores again";
    EXPECT_EQ(radio_calls(), 2u);
}

TEST_F(GameManagerRange, WhileReloadingASweepOverASoldierStillKillsIt) {
    load();
    clear_line();
    gm()->ReloadWeapon();
    // With the next frame this makes eleven, about 0.18 s, far inside a lock-out of more than
    // three seconds. The aim ray therefore meets the soldier while no shot is possible.
    t.step(10);
    move("Enemy", {0, 1, 10});
    t.step(1);
    EXPECT_EQ(score(), 10);
    EXPECT_EQ(sounds().count("shot"), 0u) << "no shot during the lock-out";
    EXPECT_TRUE(anim("Enemy")->is_playing("Daying_squat"));
}

TEST_F(GameManagerRange, HelicopterTroopersShareOneCounterAndTheFifthHitScoresThirty) {
    match(t.world()).Levelselected = 1;
    load([](json& s) {
        // The gun never fires (a looping clip plays), so each frame resolves exactly once.
        auto& gun = object(s, "Guns")["children"][0]["components"][0];
        // A shot waits for the gun's current clip to end, and a looping clip does not end. A shot
        // would run the resolver three times in its frame and upset the counting by ones below.
        gun["clips"].push_back({{"name", "Idle"}, {"length", 1}, {"wrapMode", "Loop"}});
        gun["clip"] = {{"clip", "Idle"}};
        gun["playAutomatically"] = true;
        // The copy is taken before the rename and the new tag, then reused for trooper B and both
        // soldiers. The push_back calls below may move the array's elements, so a reference into
        // it, such as gun, must not be used after them.
        json a = object(s, "Enemy");
        object(s, "Enemy")["name"] = "TrooperA";
        object(s, "TrooperA")["tag"] = "HeliStandingEnemy";
        a["name"] = "TrooperB";
        a["tag"] = "HeliSittingEnemy";
        a["position"] = {50, 1, 10};
        s["objects"].push_back(a);
        json soldier = a;
        soldier["name"] = "Soldier1";
        soldier["tag"] = "Enemy1";
        s["objects"].push_back(soldier);
        soldier["name"] = "Soldier3";
        soldier["tag"] = "Enemy3";
        s["objects"].push_back(soldier);
    });
    ObjectRef a = t.find("TrooperA"), b = t.find("TrooperB");
    // The mixed order proves that the counter is shared: with counters of their own, A would stand
    // at three hits and B at two after these five frames, and neither would fall.
    const char* order[] = {"TrooperA", "TrooperA", "TrooperB", "TrooperA", "TrooperB"};
    for (int i = 0; i < 5; ++i) {
        // The trooper not aimed at waits 50 units to the side, so one of the two is in line per
        // frame.
        move("TrooperA", {order[i] == std::string("TrooperA") ? 0.0f : 50.0f, 1, 10});
        move("TrooperB", {order[i] == std::string("TrooperB") ? 0.0f : -50.0f, 1, 10});
        t.step(1);
        if (i < 4) {
            EXPECT_EQ(f()["heliEnemyHealth"], i + 1);
            EXPECT_EQ(score(), 0);
        }
    }
    EXPECT_EQ(score(), 30) << "the fifth counted hit, on trooper B, kills it";
    // The kill sets the shared count back to zero, so the next trooper needs five new hits.
    EXPECT_EQ(f()["heliEnemyHealth"], 0);
    EXPECT_TRUE(anim("TrooperB")->is_playing("Daying_squat"));
    EXPECT_FALSE(anim("TrooperA")->is_playing("Daying_on_belt"));
    EXPECT_FLOAT_EQ(anim("TrooperB")->state("Daying_squat").speed, 0.7f);
    EXPECT_EQ(radio_calls(), 1u);

    // Two soldiers next: 50 points, kill text on level 1.
    move("TrooperB", {-50, 1, 10});
    move("Soldier1", {0, 1, 10});
    t.step(1);
    move("Soldier1", {60, 1, 10});
    move("Soldier3", {0, 1, 10});
    t.step(1);
    move("Soldier3", {60, 1, 12});
    t.step(1);
    EXPECT_EQ(score(), 50);
    // The text follows the points, not the bodies: 50 / 10 = 5, although one trooper and two
    // soldiers fell.
    EXPECT_EQ(t.path("UI/Kills")->get_component<Text>()->text, "KILL :5/8");
    EXPECT_FALSE(match(t.world()).gamewin);
    t.run_for(1.6f);
    EXPECT_FALSE(b) << "gone 1.5 s after its death";
    // Trooper A took three of the five hits, but the removal goes to the one that received the
    // fifth.
    EXPECT_TRUE(a);
}

TEST_F(GameManagerRange, MetalSurfacesByFireMode) {
    const char* effects[] = {"FX/FE", "FX/Shell1", "FX/Shell2", "FX/GolaFire"};
    const char* sources[] = {"Sounds/Golasd", "Sounds/Golfire"};
    // In fire mode the wall turns the effects on and leaves the firing sounds as they were;
    // otherwise it turns both off. The last two rows differ in the starting state to show that the
    // sounds are left alone rather than switched.
    struct Case {
        bool firing;
        bool start_active;  // effects and sound objects before the ray meets the wall
        bool effects_after;
        bool sources_after;
    } cases[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firing ? "firing" : "not firing");
        test::TestWorld fresh;
        std::swap(t, fresh);
        load([&](json& s) {
            manager(s)["firing"] = c.firing;
            for (auto& group : {"FX", "Sounds"})
                for (auto& ch : object(s, group)["children"])
                    if (ch["name"] != "Explosion" && ch["name"] != "Flash")
                        ch["active"] = c.start_active;
        });
        clear_line();
        if (c.firing) gm()->OnColliderHit();  // the ray is cast only from the fire control
        t.step(1);
        for (const char* p : effects) EXPECT_EQ(t.path(p)->active_self(), c.effects_after) << p;
        for (const char* p : sources) EXPECT_EQ(t.path(p)->active_self(), c.sources_after) << p;
        EXPECT_EQ(f()["targetPointer"], "crosshair_metal");
        EXPECT_EQ(sounds().count("shot"), 0u);
    }
}

TEST_F(GameManagerRange, AnyOtherSurfaceOrNothingChangesNothing) {
    for (const char* wall_tag : {"Untagged", "Player", "none"}) {
        SCOPED_TRACE(wall_tag);
        test::TestWorld fresh;
        std::swap(t, fresh);
        load([&](json& s) {
            // The last case lifts the 20-unit wall to y = 100, so the level ray at y = 1 passes
            // below it and meets nothing.
            if (std::string(wall_tag) == "none")
                object(s, "Wall")["position"] = {0, 100, 20};
            else
                object(s, "Wall")["tag"] = wall_tag;
            // FE starts on while the sound objects start off, so a switch in either direction
            // would show.
            object(s, "FX")["children"][0]["active"] = true;  // FE on
        });
        clear_line();
        t.step(5);
        EXPECT_TRUE(t.path("FX/FE")->active_self());
        EXPECT_FALSE(t.path("Sounds/Golasd")->active_self());
        EXPECT_EQ(f()["targetPointer"], "crosshair");
        EXPECT_EQ(sounds().records().size(), 0u);
        EXPECT_EQ(score(), 0);
    }
}

TEST_F(GameManagerRange, EachResolvedHitSpawnsATimedEffectAndAnUntimedCopy) {
    load();
    t.step(1);  // one shot: the resolver runs three times
    std::vector<ObjectRef> timed, copies;
    t->walk_scene([&](SceneObject& o) {
        // The names tell the two apart: the timed effect is a clone of the template, and the other
        // is a clone of that clone, which doubles the suffix.
        if (o.name() == "TestSpark(Clone)") timed.push_back(o.ref());
        if (o.name() == "TestSpark(Clone)(Clone)") copies.push_back(o.ref());
    });
    EXPECT_EQ(timed.size(), 3u);
    EXPECT_EQ(copies.size(), 3u);
    // 0.3 s lies past the timed removal at 0.25 s and before the template's own end at 1 s. Sparks
    // spawned by later frames do not matter, because the references were gathered after the first
    // frame.
    t.run_for(0.3f);
    for (auto& o : timed) EXPECT_FALSE(o) << "destroyed 0.25 s after the hit";
    for (auto& o : copies) EXPECT_TRUE(o) << "the copy only goes by its own self-destruction";
    t.run_for(1);
    for (auto& o : copies) EXPECT_FALSE(o);
}

TEST_F(GameManagerRange, NoAimRayWhileTimeIsStopped) {
    // On a stopped clock the aim cannot move and spawned effects could never go: an enemy
    // left under the cross-hair on the pause or a result panel spawns nothing.
    load();
    t.step(1);
    t->set_time_scale(0);
    t.step(1);
    // The count is taken after one stopped frame, so the comparison is between stopped frames.
    // Removals wait for the clock as well, which is why the number must stay exactly equal.
    const size_t objects = t->object_count();
    const int before = score();
    t.step(600);
    EXPECT_EQ(t->object_count(), objects);
    EXPECT_EQ(score(), before);
    t->set_time_scale(1);
    t.step(1);
    EXPECT_GT(t->object_count(), objects) << "the aim ray resolves again once time moves";
}

// ---- score, win, controls ----

TEST_F(GameManagerRange, WinThresholdByLevel) {
    // A target stands for tens of points: 8 gives 80 on level 1 and 20 gives 200 on level 4. Even
    // the longer run takes 20 frames, a third of a second, so the enemy is not yet removed, which
    // happens 1.5 s after a hit.
    struct Case {
        int level, target, win_score;
    } cases[] = {{1, 8, 80}, {4, 20, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        test::TestWorld fresh;
        std::swap(t, fresh);
        match(t.world()).Levelselected = c.level;
        load([](json& s) {
            // A quick death clip and a gun that never fires: +10 on every frame.
            object(s, "Enemy")["components"][1]["clips"][2]["length"] = 0.005;
            auto& gun = object(s, "Guns")["children"][0]["components"][0];
            gun["clips"].push_back({{"name", "Idle"}, {"length", 1}, {"wrapMode", "Loop"}});
            gun["clip"] = {{"clip", "Idle"}};
            gun["playAutomatically"] = true;
        });
        // Straight after the load the target is still 0; it holds the level's number once frames
        // have run.
        EXPECT_EQ(f()["totalkilenemy"], 0);
        // One kill short of the win: 7 frames give 70 points on level 1, and 19 frames give 190 on
        // level 4.
        t.step(c.win_score / 10 - 1);
        EXPECT_EQ(f()["totalkilenemy"], c.target);
        EXPECT_EQ(score(), c.win_score - 10);
        // The frame that scores sees the flag in the same update.
        EXPECT_FALSE(match(t.world()).gamewin);
        t.step(1);
        EXPECT_EQ(score(), c.win_score);
        EXPECT_TRUE(match(t.world()).gamewin);
        EXPECT_EQ(t.path("UI/Kills")->get_component<Text>()->text,
                  "KILL :" + std::to_string(c.win_score / 10) + "/" + std::to_string(c.target));
    }
}

TEST_F(GameManagerRange, BestScoreIsRaisedWithTheScoreAndNeverLowered) {
    struct Case {
        int stored, want_after_kill, want_after_death;
    } cases[] = {{0, 10, 10}, {500, 500, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        test::TestWorld fresh;
        std::swap(t, fresh);
        // The row with 0 leaves the preference unset. In the other row a score of 10 stays below
        // the stored 500, so neither the kill nor the end of the game may write over it.
        if (c.stored) t->prefs().set_int("bestScore", c.stored);
        load();
        t.step(1);
        EXPECT_EQ(t->prefs().get_int("bestScore"), c.want_after_kill);
        match(t.world()).MAX_HEALTH = -1;
        t.step(1);
        EXPECT_TRUE(match(t.world()).gameOver);
        EXPECT_EQ(t->prefs().get_int("bestScore"), c.want_after_death);
    }
}

TEST_F(GameManagerRange, RightButtonZoomsOnlyOnDesktopPlatforms) {
    struct Case {
        Platform p;
        bool toggles;
    } cases[] = {{Platform::Desktop, true}, {Platform::Editor, true}, {Platform::Mobile, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform_name(c.p));
        test::TestWorld fresh;
        std::swap(t, fresh);
        t->set_platform(c.p);
        // In fire mode no ray is cast without the fire control, so the enemy in front draws no
        // fire while the right button is tried.
        load([](json& s) { manager(s)["firing"] = true; });
        t.step(1);
        auto right = [](bool held) {
            return [=](InputState& in) { in.set_mouse_button(MouseButton::Right, held); };
        };
        t.step_input(right(true));
        EXPECT_EQ(match(t.world()).isSnipper, c.toggles);
        // A second frame with the button down must not switch again. On the platforms that zoom,
        // the state is on after the first press, still on while held and after the release, and
        // off with the next press.
        t.step_input(right(true));  // held, not pressed again
        t.step_input(right(false));
        EXPECT_EQ(match(t.world()).isSnipper, c.toggles);
        t.step_input(right(true));
        EXPECT_FALSE(match(t.world()).isSnipper);
    }
}

TEST_F(GameManagerRange, ChangeGunTwiceReturnsToTheFirstGun) {
    load();
    ObjectRef gun0 = t.path("Guns/Gun0"), gun1 = t.path("Guns/Gun1");
    // The change happens inside the call, with no frame in between. GunMachine then refers to the
    // gun in use and temp to the one put away; the second change also leaves golagun on Gun1, as
    // the scene had it.
    gm()->change_gun();
    EXPECT_EQ(gm()->gun_temp, 1);
    EXPECT_TRUE(gm()->GunMachine == gun1);
    EXPECT_TRUE(gm()->temp == gun0);
    EXPECT_FALSE(gun0->active_self());
    EXPECT_TRUE(gun1->active_self());
    gm()->change_gun();
    EXPECT_EQ(gm()->gun_temp, 0);
    EXPECT_TRUE(gm()->GunMachine == gun0);
    EXPECT_TRUE(gm()->golagun == gun1);
    EXPECT_TRUE(gun0->active_self());
    EXPECT_FALSE(gun1->active_self());
}

TEST_F(GameManagerRange, FireModeButtonsAndFalseFire) {
    load();
    gm()->autoFire();
    EXPECT_TRUE(gm()->firing);
    EXPECT_FALSE(t.path("UI/Tick")->active_self());
    // Manual mode must be back before the step: in fire mode no aim ray would run here, and
    // nothing would turn on the effects and sounds that falsefire has to turn off.
    gm()->manual_Fire();
    EXPECT_FALSE(gm()->firing);
    EXPECT_TRUE(t.path("UI/Tick")->active_self());
    t.step(1);  // the enemy is met: effects and firing sounds on
    EXPECT_TRUE(t.path("Sounds/Golfire")->active_self());
    gm()->falsefire();
    EXPECT_EQ(t.log().back(), "its  not not work");
    for (const char* p :
         {"FX/FE", "FX/Shell1", "FX/Shell2", "FX/GolaFire", "Sounds/Golasd", "Sounds/Golfire"})
        EXPECT_FALSE(t.path(p)->active_self()) << p;
}

// ---- rocket strike, death ----

TEST_F(GameManagerRange, RocketStrikeShowsTheExplosionAndShakesThePlayerStation) {
    load();
    clear_line();
    t.step(1);
    // The strike is requested through a flag in the match state. The station clears the flag as it
    // handles it, so one request gives one explosion.
    match(t.world()).isRocketFire = true;
    t.step(1);
    double struck = t->time();
    EXPECT_FALSE(match(t.world()).isRocketFire);
    EXPECT_TRUE(t.path("FX/Explosion")->active_self());
    EXPECT_TRUE(t.path("FX/Explosion")->get_component<ParticleSystem>()->is_playing());
    EXPECT_EQ(sounds().count("boom", PlayKind::AtPoint), 1u);
    auto height = [&] { return t.find("Player")->transform().local_position().y; };
    EXPECT_NEAR(height(), 0.392745f + 0.08f, 1e-5f) << "the first shake step comes at once";
    // The station climbs 0.08 every tenth of a second, from 0.16 above rest at step 1 to 0.56 at
    // step 6, and drops back at 0.7 s. Each wait runs half a frame past its mark, because 0.1 s is
    // exactly six frames and rounding could otherwise end the wait a frame early.
    for (int step = 1; step <= 6; ++step) {
        while (t->time() < struck + 0.1 * step + 0.5 * kDt) t.step(1);
        EXPECT_NEAR(height(), 0.392745f + 0.08f * (step + 1), 1e-4f)
            << "after " << step * 0.1 << " s";
    }
    while (t->time() < struck + 0.7 + 0.5 * kDt) t.step(1);
    EXPECT_FLOAT_EQ(height(), 0.392745f);
    t.run_for(0.5f);
    EXPECT_FLOAT_EQ(height(), 0.392745f) << "the shake has stopped";
}

TEST_F(GameManagerRange, DeathMovesTheCabinAwayStopsTheOrbitAndSinksTheCamera) {
    // Starting 0.05 above its resting height, the camera needs about 0.83 s at 0.06 units a
    // second. It is therefore still sinking at the first check, 0.03 lower, and at rest by the
    // second.
    load([](json& s) { object(s, "Main Camera")["position"] = {0, 0.2, 0}; });
    clear_line();
    t.step(1);
    match(t.world()).MAX_HEALTH = 0;
    t.step(1);  // the GUI pass finds the health exhausted
    EXPECT_TRUE(gm()->playerDead);
    EXPECT_TRUE(match(t.world()).gameOver);
    // The death was found in the GUI pass of the previous frame, so the cabin and the orbit are
    // looked at after one more frame.
    t.step(1);
    EXPECT_EQ(t.find("heliInterier")->transform().local_position(), (Vec3{100, 100, 100}));
    EXPECT_FALSE(t.find("Orbit")->get_component<CameraRotation>()->enabled());
    float y0 = t.find("Main Camera")->transform().local_position().y;
    t.run_for(0.5f);
    EXPECT_NEAR(t.find("Main Camera")->transform().local_position().y, y0 - 0.03f, 1e-3f)
        << "0.06 units/s";
    t.run_for(2);
    float rest = t.find("Main Camera")->transform().local_position().y;
    EXPECT_LE(rest, 0.15f);
    // A frame lowers the camera by 0.06 / 60 = 0.001, so it stops within one such step below 0.15;
    // the limit allows two.
    EXPECT_GT(rest, 0.15f - 0.002f) << "stops at the first height not above 0.15";
    t->set_time_scale(0);
    t.step(10);
    EXPECT_FLOAT_EQ(t.find("Main Camera")->transform().local_position().y, rest);
}

TEST_F(GameManagerRange, NamedCallsFromContent) {
    load();
    // The method is chosen by its name at run time. It sets both local positions outright,
    // replacing the scene's (0, 1.3, 0) and (0, 1, 0) rather than adding to them.
    gm()->call("CameraRepositioning");
    EXPECT_EQ(t.log().back(), "Back to orignal position");
    EXPECT_EQ(t.find("heliInterier")->transform().local_position(),
              (Vec3{-0.0170173f, 1.294332f, -0.1130926f}));
    EXPECT_EQ(t.find("Main Camera")->transform().local_position(), (Vec3{0, 0.9070835f, 0}));
    gm()->call("PlayerGotHit");
    t.step(1);
    ASSERT_NE(sounds().last("ouch"), nullptr);
    // The log keeps the volume that was asked for, so a value above 1 shows up here uncut.
    EXPECT_FLOAT_EQ(sounds().last("ouch")->volume, 5);
}

// ---- HUD ----

TEST_F(GameManagerRange, HudLayoutAt1280x720) {
    load();
    clear_line();
    t.step(1);
    const DrawCmd2D* frame = drawn("clockBG");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->rect, (Rect{7, 93, 239, 30}));
    const DrawCmd2D* fill = drawn("clockFG");
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->rect.x, 42.48f, 1e-3f);
    EXPECT_NEAR(fill->rect.width, 194.31f, 5e-3f);
    // The fill has a negative height: rect.y is its lower edge at 116.25, and it reaches 18
    // upwards to 98.25. Both edges lie inside the frame, which spans 93 to 123.
    EXPECT_NEAR(fill->rect.y + fill->rect.height, 98.25f, 1e-3f);
    EXPECT_NEAR(fill->rect.y, 116.25f, 1e-3f);
    const DrawCmd2D* sniper = drawn("texSnipper");
    ASSERT_NE(sniper, nullptr);
    EXPECT_NEAR(sniper->rect.x, 1172, 1e-3f);
    EXPECT_NEAR(sniper->rect.y, 360, 1e-3f);
    EXPECT_NEAR(sniper->rect.width, 92.16f, 1e-3f);
    EXPECT_NEAR(sniper->rect.height, 92.16f, 1e-3f);
    const DrawCmd2D* plate = drawn("hud1");
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->rect.x, 7);
    EXPECT_NEAR(plate->rect.y, 14.4f, 1e-3f);
    // On this screen the plate is a fifth of the width, 1280 / 5, and a tenth of the height, 720 /
    // 10.
    EXPECT_NEAR(plate->rect.width, 256, 1e-3f);
    EXPECT_NEAR(plate->rect.height, 72, 1e-3f);
    EXPECT_NEAR(drawn("hud2")->rect.x, 1011.2f, 1e-3f);

    GuiSkin* skin = t->resources().skin("gameplayHud");
    ASSERT_GE(skin->custom_styles.size(), 3u);
    EXPECT_EQ(skin->custom_styles[0].font_size, 23);
    EXPECT_EQ(skin->custom_styles[1].font_size, 37);
    EXPECT_EQ(skin->custom_styles[2].font_size, 25);
    // No enemy has been hit and no best score is stored, so both numbers read 0 and are found by
    // the same text.
    int labels = 0;
    for (const auto& c : draws())
        if (c.kind == DrawCmd2D::Kind::Text && c.text == "0") {
            ++labels;
            EXPECT_EQ(c.font_size, 25);
        }
    EXPECT_EQ(labels, 2) << "score and best score";

    EXPECT_EQ(f()["targetPointer"], "crosshair_metal");
    const DrawCmd2D* cross = crosshair();
    ASSERT_NE(cross, nullptr);
    // The offsets are worked out from 64 although the picture is drawn 32 wide. The left edge
    // falls at about 622.7 and the top at about 341.2.
    EXPECT_NEAR(cross->rect.x, 640 - 64 / 3.7f, 1e-3f);
    EXPECT_NEAR(cross->rect.y, 360 - 64 / 3.4f, 1e-3f);
    EXPECT_EQ(cross->rect.width, 32);
    EXPECT_FLOAT_EQ(t->find("Main Camera")->get_component<Camera>()->fieldOfView, 40);
}

TEST_F(GameManagerRange, TheBarIsFullUntilTheFirstHitThenFollowsHealth) {
    load();
    clear_line();
    t.step(1);
    const float full = 239 / 1.23f;
    EXPECT_NEAR(drawn("clockFG")->rect.width, full, 1e-3f);
    // Before the first hit the field reads 100 while the bar is full, so the bar is not yet drawn
    // from it on the scale of 1000 used afterwards.
    EXPECT_FLOAT_EQ(f()["currentHealth"].get<float>(), 100);
    match(t.world()).MAX_HEALTH -= 0.04f;
    t.step(1);
    EXPECT_NEAR(f()["currentHealth"].get<float>(), 999.96f, 1e-3f);
    // A loss of 0.04 from 1000 narrows the bar by about 0.008, and the tolerance of 0.001 is fine
    // enough to tell that from a full bar.
    EXPECT_NEAR(drawn("clockFG")->rect.width, 0.99996f * full, 1e-3f);
    match(t.world()).MAX_HEALTH = 250;
    t.step(1);
    EXPECT_NEAR(drawn("clockFG")->rect.width, 0.25f * full, 1e-3f);
    EXPECT_FALSE(match(t.world()).gameOver);
}

TEST_F(GameManagerRange, ExhaustedHealthEndsTheGameAtTheNextGuiPass) {
    // Exactly zero and below zero both count as exhausted, and currentHealth keeps the negative
    // value instead of raising it to 0.
    for (float health : {0.0f, -3.5f}) {
        SCOPED_TRACE(health);
        test::TestWorld fresh;
        std::swap(t, fresh);
        load();
        clear_line();
        t.step(1);
        match(t.world()).MAX_HEALTH = health;
        EXPECT_FALSE(match(t.world()).gameOver);
        t.step(1);
        EXPECT_TRUE(match(t.world()).gameOver);
        EXPECT_TRUE(gm()->playerDead);
        EXPECT_EQ(f()["currentHealth"].get<float>(), health);
        // The HUD is checked a frame after the death was found, since that frame may have drawn
        // part of it already.
        t.step(1);
        EXPECT_EQ(crosshair(), nullptr) << "cross-hair and HUD are gone";
        EXPECT_EQ(drawn("clockBG"), nullptr);
    }
}

TEST_F(GameManagerRange, NothingIsDrawnAndNoGameOverWhileTimeIsStopped) {
    load();
    clear_line();
    t.step(1);
    ASSERT_NE(drawn("clockBG"), nullptr);
    t->set_time_scale(0);
    // Health runs out while the clock stands still. The end of the game is found in the GUI pass,
    // which leaves it alone at time scale 0, so it comes with the first running frame.
    match(t.world()).MAX_HEALTH = 0;
    t.step(3);
    for (const char* tex : {"clockBG", "clockFG", "hud1", "hud2", "texSnipper", "crosshair",
                            "crosshair_metal", "snipper"})
        EXPECT_EQ(drawn(tex), nullptr) << tex;
    EXPECT_FALSE(match(t.world()).gameOver);
    t->set_time_scale(1);
    t.step(1);
    EXPECT_TRUE(match(t.world()).gameOver);
}

TEST_F(GameManagerRange, SniperButtonTogglesTheScopeExceptDuringTheReloadLockOut) {
    load();
    clear_line();
    t.step(1);
    // The middle of the button, half of its 92.16 pixels being about 46.
    const float bx = 1172 + 46, by = 360 + 46;
    gm()->ReloadWeapon();
    // ReloadWeapon sets the end of the lock-out itself, so it can be read before a frame has run.
    // The loop below goes on until the clock is strictly past it.
    int lock_until = f()["timeReload"].get<int>();
    click(bx, by);
    EXPECT_FALSE(match(t.world()).isSnipper) << "locked out while reloading";
    while (t->time() <= float(lock_until)) t.step(1);
    click(bx, by);
    EXPECT_TRUE(match(t.world()).isSnipper);
    EXPECT_FLOAT_EQ(t->find("Main Camera")->get_component<Camera>()->fieldOfView, 10);
    EXPECT_EQ(crosshair(), nullptr);
    ASSERT_NE(drawn("snipper"), nullptr);
    EXPECT_EQ(drawn("snipper")->rect, (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(count_drawn("texSnipper"), 2) << "the button again over the scope";
    // The scope lies after the button in painter's order, and the second button after it.
    int order = 0, scope_at = -1, last_button = -1;
    for (const auto& c : draws()) {
        if (c.texture && c.texture->name == "snipper") scope_at = order;
        if (c.texture && c.texture->name == "texSnipper") last_button = order;
        ++order;
    }
    EXPECT_GT(last_button, scope_at);
    t.step_input(mouse(bx, by, true));
    EXPECT_TRUE(match(t.world()).isSnipper) << "the press alone does nothing";
    // The button is drawn twice while the scope is on, yet one release must switch once: a second
    // switch would bring the scope straight back.
    t.step_input(mouse(bx, by, false));
    EXPECT_FALSE(match(t.world()).isSnipper);
    EXPECT_FLOAT_EQ(t->find("Main Camera")->get_component<Camera>()->fieldOfView, 40);
    EXPECT_NE(crosshair(), nullptr);
}

TEST_F(GameManagerRange, SniperViewCarriesIntoTheNextLevel) {
    // The match state lives in the world and not in the scene, so a value set before the load is
    // still there when the station starts.
    match(t.world()).isSnipper = true;
    load();
    clear_line();
    t.step(1);
    EXPECT_FLOAT_EQ(t->find("Main Camera")->get_component<Camera>()->fieldOfView, 10);
    EXPECT_NE(drawn("snipper"), nullptr);
}

// ---- settings ----

// The high-contrast cross-hair takes the classic one's place and rectangle; on an enemy it
// changes shape (ring to diamond), not only colour.
TEST_F(GameManagerRange, HighContrastCrossHairChangesShapeOnAnEnemy) {
    t->prefs().set_string("settings.crosshair", "high-contrast");
    load();
    t.step(1);
    // The setting changes the picture drawn and not the field, which still names the classic one.
    // That is why the drawn name is looked up directly below.
    EXPECT_EQ(f()["targetPointer"], "crosshair_enemy");
    const DrawCmd2D* on_enemy = drawn("crosshair_hc_enemy");
    ASSERT_NE(on_enemy, nullptr);
    EXPECT_EQ(drawn("crosshair_enemy"), nullptr) << "in place of the classic one";
    const float W = float(t->screen_width()), H = float(t->screen_height());
    EXPECT_FLOAT_EQ(on_enemy->rect.x, 0.5f * W - 64 / 3.7f);
    EXPECT_FLOAT_EQ(on_enemy->rect.y, 0.5f * H - 64 / 3.4f);
    EXPECT_FLOAT_EQ(on_enemy->rect.width, 32);
    clear_line();
    t.step(1);
    EXPECT_EQ(f()["targetPointer"], "crosshair_metal");
    // On metal the high-contrast setting shows its plain picture, so the change of shape is kept
    // for enemies.
    EXPECT_NE(drawn("crosshair_hc"), nullptr);
    EXPECT_EQ(drawn("crosshair_hc_enemy"), nullptr);
    t->prefs().set_string("settings.crosshair", "classic");  // back at once
    t.step(1);
    EXPECT_NE(drawn("crosshair_metal"), nullptr);
}

}  // namespace
}  // namespace dg

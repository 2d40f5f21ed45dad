// GameManager's content face: its field list, its methods by name and its lifecycle steps.
// The gun station, shot resolution and the HUD live in gun_station.cpp, shot_resolution.cpp
// and hud.cpp.
#include "gunner/GameManager.h"

#include <string>

#include "core/CombatLog.h"
#include "core/PrefKeys.h"
#include "core/Controls.h"
#include "core/levels.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_scene.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"

namespace dg {

void GameManager::fields(FieldVisitor& v) {
    // gun station
    DG_FIELD(v, prefebFE);
    DG_FIELD(v, GunMachine);
    DG_FIELD(v, explosion);
    DG_FIELD(v, shellgun1);
    DG_FIELD(v, shellgun2);
    DG_FIELD(v, guns);
    DG_FIELD(v, tick);
    DG_FIELD(v, golagun);
    DG_FIELD(v, temp);
    DG_FIELD(v, golagunfire);
    DG_FIELD(v, playerGunBurst, kPrivate);
    DG_FIELD(v, timeReload, kPrivate);
    DG_FIELD(v, DFireTime, kPrivate);
    DG_FIELD(v, countReload, kPrivate);
    DG_FIELD(v, INITIAL_HEALTH, kPrivate);
    DG_FIELD(v, gun_temp);
    DG_FIELD(v, hit);
    DG_FIELD(v, playerDead);
    DG_FIELD(v, golasd);
    DG_FIELD(v, golfire);
    DG_FIELD(v, ReloadSound);
    DG_FIELD(v, playerBurstSound);
    DG_FIELD(v, shellSound);
    DG_FIELD(v, playerGotHit);
    DG_FIELD(v, SW, kPrivate);
    DG_FIELD(v, SH, kPrivate);
    DG_FIELD(v, score, kPrivate);
    v.visit_component("muzzleFlash", muzzleFlash, &Ref<Renderer>::accepts, "Renderer", kPublic);
    DG_FIELD(v, m_LastFrameShot, kPrivate);
    DG_FIELD(v, rotationScript);
    DG_FIELD(v, cameraPos);
    DG_FIELD(v, explosionSound);
    DG_FIELD(v, KillText);
    DG_FIELD(v, totalkilenemy);
    DG_FIELD(v, kilenemy);
    DG_FIELD(v, firing);
    // shot resolution
    DG_FIELD(v, prefebFireEffect);
    DG_FIELD(v, fireEffect, kPrivate);
    DG_FIELD(v, targetPointer);
    DG_FIELD(v, enemytargetpointer);
    DG_FIELD(v, pointer_temp);
    DG_FIELD(v, hit1EnemyDownSound);
    DG_FIELD(v, hit2GoodShotCommanderSound);
    DG_FIELD(v, hit3WellDoneSound);
    DG_FIELD(v, hit4TheActionsHereSound);
    DG_FIELD(v, hit5TheyWontGetAwaySound);
    DG_FIELD(v, heliEnemyHealth);
    // HUD
    DG_FIELD(v, guiSkin);
    DG_FIELD(v, texsnipperPointer, kPrivate);
    DG_FIELD(v, texSnipper, kPrivate);
    DG_FIELD(v, clockBG, kPrivate);
    DG_FIELD(v, clockFG, kPrivate);
    DG_FIELD(v, hud1, kPrivate);
    DG_FIELD(v, hud2, kPrivate);
    DG_FIELD(v, currentHealth, kPrivate);
    DG_FIELD(v, btnHealthX, kPrivate);
    DG_FIELD(v, btnHealthY, kPrivate);
    DG_FIELD(v, btnHealthWidth, kPrivate);
    DG_FIELD(v, btnHealthHeight, kPrivate);
    // shared match values this class owns
    v.field("MAX_HEALTH", match(world()).MAX_HEALTH, kStatic);
    v.field("isSnipper", match(world()).isSnipper, kStatic);
    v.field("isPause", match(world()).isPause, kStatic);
}

const MethodTable* GameManager::methods() const {
    static const MethodTable t{
        DG_METHOD(GameManager, BulletFire),
        DG_METHOD(GameManager, falsefire),
        DG_METHOD(GameManager, autoFire),
        DG_METHOD(GameManager, manual_Fire),
        DG_METHOD(GameManager, change_gun),
        DG_METHOD(GameManager, ReloadWeapon),
        DG_METHOD(GameManager, OnColliderHit),
        DG_METHOD(GameManager, Shake),
        DG_METHOD(GameManager, StopShake),
        DG_METHOD(GameManager, PlayerGotHit),
        DG_METHOD(GameManager, CameraRepositioning),
        DG_METHOD(GameManager, HitEnemy1),
        DG_METHOD(GameManager, HitEnemy2),
        DG_METHOD(GameManager, HitEnemy3),
        DG_METHOD(GameManager, HitTopEnemy),
        DG_METHOD(GameManager, HeliStandingEnemy),
        DG_METHOD(GameManager, HeliSittingEnemy),
        DG_METHOD(GameManager, PlayeHitSound),
        DG_METHOD(GameManager, loadResources),
        DG_METHOD(GameManager, DrawGamePlayGUI),
    };
    return &t;
}

void GameManager::awake() {
    // The layout base is the screen size when the controller is made. Components are
    // constructed before they belong to a World, so the creation step is the first moment
    // the screen size can be read; it still comes before start and every draw.
    SW = float(world().screen_width());
    SH = float(world().screen_height());
}

void GameManager::start() {
    totalkilenemy = level_facts(world(), match(world()).Levelselected).killTarget;
    match(world()).isPause = false;
    if (Renderer* r = muzzleFlash.get()) r->set_visible(false);
    loadResources();
    currentHealth = 100;
    btnHealthX = int(0.01f * SH);
    btnHealthY = int(0.13f * SH);
    btnHealthWidth = int(0.332f * SH);
    btnHealthHeight = int(0.043f * SH);
    if (GuiSkin* s = guiSkin.skin) {
        const int sizes[3] = {int(0.032f * SH), int(0.052f * SH), int(0.02f * SW)};
        for (size_t i = 0; i < 3 && i < s->custom_styles.size(); ++i)
            s->custom_styles[i].font_size = sizes[i];
    }
    match(world()).isPause = false;
    match(world()).MAX_HEALTH = 1000;
    combat_log(world()).begin_level(world().time_precise());
}

void GameManager::update() {
    World& w = world();
    // No aim ray while time stands still (pause, fail and win panels): the aim cannot move
    // then, and each resolution would spawn hit effects whose removal counts game time, so
    // a frozen frame would pile up copies without end.
    if (!firing && w.time_scale() > 0) OnColliderHit();

    Prefs& prefs = w.prefs();
    if (prefs.get_int(prefkeys::bestScore, prefkeys::kDefaultBestScore) < score) {
        prefs.set_int(prefkeys::bestScore, score);
        prefs.flush();
    }

    kilenemy = score / 10;
    if (Text* t = KillText.get())
        t->text = "KILL :" + std::to_string(kilenemy) + "/" + std::to_string(totalkilenemy);

    // Ten points a kill: a helicopter trooper's 30 count as three.
    if (score >= 10 * totalkilenemy) match(world()).gamewin = true;

    if (w.is_desktop_platform() && action_down(w.input(), settings(w), KeyAction::Scope))
        toggle_sniper();

    if (match(world()).isRocketFire) {
        if (explosion) {
            explosion->set_active(true);
            if (auto* ps = explosion->get_component_in_children<ParticleSystem>()) ps->play();
        }
        match(world()).isRocketFire = false;
        play_clip_at_point(w, explosionSound, transform().position());
        invoke_repeating("Shake", 0, 0.1f);
        invoke("StopShake", 0.7f);
    }

    if (playerDead) {
        if (ObjectRef cabin = w.find("heliInterier"))
            cabin->transform().set_local_position({100, 100, 100});  // the cabin leaves the view
        if (CameraRotation* orbit = rotationScript.get()) orbit->set_enabled(false);
        if (cameraPos && cameraPos->transform().local_position().y > 0.15f)
            transform().translate(Vec3{0, -1, 0} * (0.2f * 0.3f * w.delta_time()));
    }
}

void GameManager::late_update() {
    if (Renderer* r = muzzleFlash.get())
        r->set_visible(int64_t(m_LastFrameShot) == int64_t(world().frame_count()));
}

}  // namespace dg

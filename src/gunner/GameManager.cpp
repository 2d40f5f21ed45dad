#include "gunner/GameManager.h"

#include <string>

#include "core/CombatLog.h"
#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "core/levels.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_scene.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

namespace {

void set_active(ObjectRef o, bool on) {
    if (o) o->set_active(on);
}
void set_source_object_active(const Ref<AudioSource>& s, bool on) {
    if (AudioSource* a = s.get()) a->object().set_active(on);
}

/// Death-clip speed meaning "leave the clip's own speed".
constexpr float kKeepSpeed = 0;

}  // namespace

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

// ---- lifecycle ----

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

    if (w.is_desktop_platform() && binding_down(w.input(), settings(w).key(KeyAction::Scope)))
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

// ---- firing ----

Animation* GameManager::gun_animation() const {
    return GunMachine ? GunMachine->get_component<Animation>() : nullptr;
}

void GameManager::BulletFire() {
    World& w = world();
    Animation* gun = gun_animation();
    bool ready = w.time() > float(timeReload) && countReload >= 0 && playerGunBurst >= 1 &&
                 gun != nullptr && !gun->is_playing() && !inShot_;
    if (ready) {
        inShot_ = true;
        m_LastFrameShot = int(w.frame_count());
        if (gun_temp == 1)
            set_source_object_active(golasd, true);
        else
            set_source_object_active(golfire, true);
        if (auto* own = object().get_component<AudioSource>()) own->play_one_shot(shellSound, 1);
        gun->play("Fire");  // the clip paces the gun: nothing fires until it has ended
        playerGunBurst -= 1;
        rayMetEnemy_ = rayMetTrooper_ = false;
        OnColliderHit();
        if (w.time() > float(timeReload) && playerGunBurst <= 0 && countReload >= 1) ReloadWeapon();
        OnColliderHit();
        inShot_ = false;
        combat_log(w).note_shot(w.time_precise(), rayMetEnemy_, rayMetTrooper_);
    }
    // Also reached by the nested calls of a shot that emptied the magazine, before its
    // reload: that is when the empty-magazine sound plays.
    if (playerGunBurst <= 0 && w.time() > float(DFireTime)) {
        DFireTime = int(w.time() + 1);
        play_clip_at_point(w, playerBurstSound, transform().position());
    }
}

void GameManager::ReloadWeapon() {
    World& w = world();
    play_clip_at_point(w, ReloadSound, transform().position());
    if (Animation* gun = gun_animation()) gun->play("Reload");
    playerGunBurst = 30;
    timeReload = int(w.time() + 4);
    combat_log(w).reload_start = w.time_precise();
}

void GameManager::falsefire() {
    world().log("its  not not work");
    set_source_object_active(golasd, false);
    set_active(shellgun2, false);
    set_active(golagunfire, false);
    set_active(shellgun1, false);
    set_active(prefebFE, false);
    set_source_object_active(golfire, false);
}

void GameManager::autoFire() {
    firing = true;
    set_active(tick, false);
}

void GameManager::manual_Fire() {
    firing = false;
    set_active(tick, true);
}

void GameManager::change_gun() {
    ObjectRef remembered = golagun;
    golagun = GunMachine;
    temp = GunMachine;
    GunMachine = remembered;
    ObjectRef gun0 = guns.size() > 0 ? guns[0] : ObjectRef{};
    ObjectRef gun1 = guns.size() > 1 ? guns[1] : ObjectRef{};
    if (gun_temp != 0) {
        gun_temp = 0;
        set_active(gun1, false);
        set_active(gun0, true);
    } else {
        gun_temp = 1;
        set_active(gun0, false);
        set_active(gun1, true);
    }
}

void GameManager::Shake() {
    if (ObjectRef p = world().find("Player")) {
        Vec3 lp = p->transform().local_position();
        lp.y += 0.08f;
        p->transform().set_local_position(lp);
    }
}

void GameManager::StopShake() {
    cancel_invoke("Shake");
    if (ObjectRef p = world().find("Player")) {
        Vec3 lp = p->transform().local_position();
        lp.y = 0.392745f;  // the station's rest height in the cabin
        p->transform().set_local_position(lp);
    }
}

void GameManager::PlayerGotHit() {
    if (auto* own = object().get_component<AudioSource>()) own->play_one_shot(playerGotHit, 5);
}

void GameManager::CameraRepositioning() {
    World& w = world();
    w.log("Back to orignal position");
    if (ObjectRef cam = w.find("Main Camera"))
        cam->transform().set_local_position({0, 0.9070835f, 0});
    if (ObjectRef cabin = w.find("heliInterier"))
        cabin->transform().set_local_position({-0.0170173f, 1.294332f, -0.1130926f});
}

// ---- shot resolution ----

void GameManager::OnColliderHit() {
    World& w = world();
    Camera* cam = main_camera(w);
    if (!cam) {
        hit = RayHit{};
        return;
    }
    Ray ray = cam->viewport_point_to_ray({0.5f, 0.5f});
    if (!raycast(w, ray.origin, ray.direction, hit)) return;

    const std::string tag = hit.tag();
    using Resolver = void (GameManager::*)();
    static const struct {
        const char* tag;
        Resolver resolve;
    } kEnemies[] = {
        {"Enemy1", &GameManager::HitEnemy1},
        {"Enemy2", &GameManager::HitEnemy2},
        {"Enemy3", &GameManager::HitEnemy3},
        {"TopEnemy", &GameManager::HitTopEnemy},
        {"HeliStandingEnemy", &GameManager::HeliStandingEnemy},
        {"HeliSittingEnemy", &GameManager::HeliSittingEnemy},
    };
    for (const auto& e : kEnemies) {
        if (tag != e.tag) continue;
        rayMetEnemy_ = true;
        rayMetTrooper_ = tag == "HeliStandingEnemy" || tag == "HeliSittingEnemy";
        set_source_object_active(golasd, true);
        set_source_object_active(golfire, true);
        set_active(prefebFE, true);
        set_active(shellgun1, true);
        set_active(shellgun2, true);
        set_active(golagunfire, true);
        targetPointer = enemytargetpointer;
        for (int i = 0; i < 6; ++i) BulletFire();
        (this->*e.resolve)();
        // A second copy of the effect the resolver just spawned; it removes itself only if
        // the effect does (its own self-destruction), not through a timed destroy here.
        if (fireEffect) w.instantiate(fireEffect, hit.point, transform().rotation());
        return;
    }
    if (tag == "Metal") {
        targetPointer = pointer_temp;
        if (firing) {
            set_active(shellgun2, true);
            set_active(golagunfire, true);
            set_active(shellgun1, true);
            set_active(prefebFE, true);
        } else {
            set_active(prefebFE, false);
            set_active(golagunfire, false);
            set_active(shellgun2, false);
            set_active(shellgun1, false);
            set_source_object_active(golasd, false);
            set_source_object_active(golfire, false);
        }
    }
}

Animation* GameManager::enemy_animation() const {
    return hit.object ? hit.object->get_component<Animation>() : nullptr;
}

void GameManager::spawn_hit_effect() {
    if (!prefebFireEffect) return;
    fireEffect = world().instantiate(prefebFireEffect, hit.point, transform().rotation());
    world().destroy(fireEffect, 0.25f);
}

void GameManager::kill_enemy(Animation* anim, const DeathClip& d) {
    ClipState& s = anim->state(d.clip);
    if (d.speed > 0) s.speed = d.speed;
    s.layer = d.layer;
    anim->play(d.clip);
    // Every hit asks again; the earliest removal asked for is the one that happens.
    world().destroy(hit.object, d.removeAfter);
}

void GameManager::resolve_soldier(const DeathClip& d) {
    spawn_hit_effect();
    Animation* anim = enemy_animation();
    if (!anim) return;  // not an enemy as content should make one: nothing to kill
    if (!anim->is_playing(d.clip)) {
        score += 10;
        PlayeHitSound();
    }
    kill_enemy(anim, d);
}

void GameManager::resolve_heli_trooper(const DeathClip& d) {
    spawn_hit_effect();
    // One counter for every trooper: whoever takes the fifth counted hit dies.
    heliEnemyHealth += 1;
    if (heliEnemyHealth != 5) return;
    Animation* anim = enemy_animation();
    if (anim) {
        if (!anim->is_playing(d.clip)) {
            score += 30;
            PlayeHitSound();
        }
        kill_enemy(anim, d);
    }
    heliEnemyHealth = 0;
}

void GameManager::HitEnemy1() { resolve_soldier({"Daying_on_belt", kKeepSpeed, 2, 2.5f}); }
void GameManager::HitEnemy2() { resolve_soldier({"Daying_squat", 0.7f, 3, 1.5f}); }
void GameManager::HitEnemy3() { resolve_soldier({"MRG_Daying_squat", 0.7f, 4, 1.5f}); }
void GameManager::HitTopEnemy() { resolve_soldier({"Daying_on_back", 0.7f, 3, 1.5f}); }
void GameManager::HeliStandingEnemy() {
    resolve_heli_trooper({"Daying_on_belt", kKeepSpeed, 2, 2.5f});
}
void GameManager::HeliSittingEnemy() { resolve_heli_trooper({"Daying_squat", 0.7f, 3, 1.5f}); }

void GameManager::PlayeHitSound() {
    const SoundRef calls[5] = {hit1EnemyDownSound, hit2GoodShotCommanderSound, hit3WellDoneSound,
                               hit4TheActionsHereSound, hit5TheyWontGetAwaySound};
    int pick = world().random().range(0, 5);
    if (auto* own = object().get_component<AudioSource>()) own->play_one_shot(calls[pick], 1);
}

// ---- HUD ----

void GameManager::loadResources() {
    Resources& r = world().resources();
    texSnipper.tex = r.texture("texSnipper");
    clockBG.tex = r.texture("clockBG");
    hud1.tex = r.texture("hud1");
    hud2.tex = r.texture("hud2");
    clockFG.tex = r.texture("clockFG");
    texsnipperPointer.tex = r.texture("snipper");
}

Camera* GameManager::own_camera() const { return object().get_component<Camera>(); }

void GameManager::on_gui() {
    World& w = world();
    if (w.time_scale() == 0) return;  // frozen play (pause, lose, win panels): no HUD at all
    Gui& g = gui(w);
    g.set_skin(guiSkin);

    if (currentHealth > 0 && !match(world()).isSnipper && targetPointer) {
        const Texture* mark = crosshair_picture();
        const int tw = mark->width, th = mark->height;
        g.draw_texture({0.5f * SW - tw / 3.7f, 0.5f * SH - th / 3.4f, float(tw / 2), float(th / 2)},
                       mark);
    }
    if (!match(world()).isPause && currentHealth > 0) DrawGamePlayGUI();
    game_over_check();
}

const Texture* GameManager::crosshair_picture() {
    if (settings(world()).crosshair != CrosshairStyle::HighContrast) return targetPointer.tex;
    const bool on_enemy = targetPointer.tex == enemytargetpointer.tex;
    const Texture* t =
        world().resources().texture(on_enemy ? "crosshair_hc_enemy" : "crosshair_hc");
    return t ? t : targetPointer.tex;
}

void GameManager::game_over_check() {
    if (currentHealth > 0) return;
    Prefs& prefs = world().prefs();
    if (score > prefs.get_int(prefkeys::bestScore, prefkeys::kDefaultBestScore)) {
        prefs.set_int(prefkeys::bestScore, score);
        prefs.flush();
    }
    playerDead = true;
    match(world()).gameOver = true;
}

void GameManager::DrawGamePlayGUI() {
    World& w = world();
    Gui& g = gui(w);

    g.label({0.12f * SW, 0.07f * SH, 0.2f * SH, 0.2f * SH}, std::to_string(score),
            g.custom_style(2));
    const int best = w.prefs().get_int(prefkeys::bestScore, prefkeys::kDefaultBestScore);
    g.label({0.9f * SW, 0.07f * SH, 0.2f * SH, 0.2f * SH}, std::to_string(best), g.custom_style(2));

    // Full health shows the start value (a full bar) until the first damage arrives.
    float fraction;
    if (match(world()).MAX_HEALTH == float(INITIAL_HEALTH)) {
        fraction = currentHealth / 100;
    } else {
        currentHealth = match(world()).MAX_HEALTH;
        fraction = match(world()).MAX_HEALTH / 1000;
    }
    // Negative height: the fill covers the band just above y, inside the frame.
    g.draw_texture({0.059f * SH, 1.25f * float(btnHealthY),
                    fraction * float(btnHealthWidth) / 1.23f, -0.6f * float(btnHealthHeight)},
                   clockFG.tex);
    g.draw_texture(
        {float(btnHealthX), float(btnHealthY), float(btnHealthWidth), float(btnHealthHeight)},
        clockBG.tex);
    g.draw_texture({float(btnHealthX), 0.02f * SH, 0.2f * SW, 0.1f * SH}, hud1.tex);
    g.draw_texture({0.79f * SW, 0.02f * SH, 0.2f * SW, 0.1f * SH}, hud2.tex);

    const Rect sniper{SW - 0.15f * SH, 0.5f * SH, 0.128f * SH, 0.128f * SH};
    if (g.button(sniper, texSnipper.tex, g.custom_style(0)) && w.time() > float(timeReload))
        toggle_sniper();  // locked out while the gun reloads

    if (!match(world()).isPause && currentHealth > 0) {
        Camera* cam = own_camera();
        if (match(world()).isSnipper) {
            if (cam) cam->fieldOfView = 10;
            g.draw_texture({0, 0, SW, SH}, texsnipperPointer.tex);
            g.draw_texture(sniper, texSnipper.tex);  // keep the button visible over the scope
        } else if (cam) {
            cam->fieldOfView = 40;
        }
    }
}

void GameManager::toggle_sniper() {
    bool& on = match(world()).isSnipper;
    on = !on;
}

}  // namespace dg

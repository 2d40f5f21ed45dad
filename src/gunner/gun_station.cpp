// GameManager's gun station: firing paced by the gun's "Fire" clip and the magazine, reloads,
// fire modes, changing guns, the station shake and the camera after the player's death.
#include "gunner/GameManager.h"

#include <string>

#include "core/CombatLog.h"
#include "gunner/ShotEffects.h"
#include "gunner/station_steps.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_scene.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

using namespace station;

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
        show_shot_effects();
    }
    // Also reached by the nested calls of a shot that emptied the magazine, before its
    // reload: that is when the empty-magazine sound plays.
    if (playerGunBurst <= 0 && w.time() > float(DFireTime)) {
        DFireTime = int(w.time() + 1);
        play_clip_at_point(w, playerBurstSound, transform().position());
    }
}

void GameManager::show_shot_effects() {
    World& w = world();
    const Transform& own = transform();
    ShotSeen s;
    s.direction = own.rotation() * Vec3::forward();
    // The muzzle fire effect sits at the muzzle and the first shell ejector at the gun's
    // ejection port, facing the way the cases fly.
    s.muzzle = golagunfire ? golagunfire->transform().position() : own.position() + s.direction;
    s.eject_point = shellgun1 ? shellgun1->transform().position() : s.muzzle;
    s.eject_direction = shellgun1 ? shellgun1->transform().rotation() * Vec3::forward() : own.rotation() * Vec3::right();
    if (hit) {
        s.met = true;
        s.point = hit.point;
        s.normal = hit.normal;
        s.surface = impact_surface(hit.object->tag());
    }
    s.camera = object_ref();
    if (Camera* cam = own_camera()) s.fov = cam->fieldOfView;
    shot_effects(w).shot(w, s);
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

void GameManager::toggle_sniper() {
    bool& on = match(world()).isSnipper;
    on = !on;
}

}  // namespace dg

// GameManager's shot resolution: what the aim ray's hit does to an enemy by its tag (death
// clip, score, radio call, removal) and the hit effect.
#include "gunner/GameManager.h"

#include <string>

#include "gunner/station_steps.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_scene.h"
#include "platform/debug/debug_draw.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

using namespace station;

void GameManager::OnColliderHit() {
    World& w = world();
    Camera* cam = main_camera(w);
    if (!cam) {
        hit = RayHit{};
        return;
    }
    Ray ray = cam->viewport_point_to_ray({0.5f, 0.5f});
    const bool met = raycast(w, ray.origin, ray.direction, hit);
    debug_ray(w, ray.origin, ray.direction, hit);
    if (!met) return;

    const std::string& tag = hit.tag();  // compared in place, no copy per ray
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

}  // namespace dg

/*
 * Supplies the frame steps that the rifle soldiers share. ground_frame chains them: frame_goes_on
 * decides whether the frame runs, walk moves the model and returns the distance left, and that
 * distance picks between walking on and firing through the variant's Attack. The lookup cache
 * parts_ is handed to the soldier helpers along the way, and a missing piece usually ends the
 * frame early.
 */
#include "enemies/RifleSoldier.h"

#include "core/MatchState.h"
#include "platform/anim/anim.h"
#include "platform/physics/physics.h"

namespace dg {

void RifleSoldier::fields(FieldVisitor& v) {
    DG_FIELD(v, attackDist);
    DG_FIELD(v, player);
    clip_fields(v);
    body_fields(v);
    muzzle_fields(v);
}

void RifleSoldier::clip_fields(FieldVisitor& v) {
    DG_FIELD(v, target);
    DG_FIELD(v, checkHitByEnemy);
    DG_FIELD(v, moveAnim);
    DG_FIELD(v, attackAnim);
    DG_FIELD(v, idleAnim);
}

void RifleSoldier::body_fields(FieldVisitor& v) {
    DG_FIELD(v, zombieFootStep);
    DG_FIELD(v, zombieAttack1);
    DG_FIELD(v, zombieAttack2);
    DG_FIELD(v, model);
    DG_FIELD(v, tempspeed, kPrivate);
    DG_FIELD(v, localSpeed);
    soldier::game_manager_field(v, "pauseCheck", pauseCheck);
    soldier::game_manager_field(v, "gameManager_var", gameManager_var);
}

void RifleSoldier::muzzle_fields(FieldVisitor& v) {
    DG_FIELD(v, flame);
    DG_FIELD(v, rocketPostion);
    DG_FIELD(v, posGo);
}

bool RifleSoldier::set_up_clips() {
    // Saved before the animation check, so the speed is remembered even when this returns false.
    tempspeed = localSpeed;
    Animation* a = parts_.model_anim(model);
    if (!a) return false;
    a->state(moveAnim).wrap = WrapMode::Loop;
    a->state(attackAnim).wrap = WrapMode::Once;
    return true;
}

bool RifleSoldier::frame_goes_on() {
    if (match(world()).isPause) {
        if (Animation* a = parts_.model_anim(model)) a->stop();
        return false;
    }
    // The negated comparison also counts a NaN health as dead.
    if (!(match(world()).MAX_HEALTH > 0)) {
        if (Animation* a = parts_.model_anim(model)) {
            a->play(idleAnim);
            on_player_dead();
        }
        return false;
    }
    return true;
}

std::optional<float> RifleSoldier::walk(bool walking,
                                        std::initializer_list<const ClipRef*> deathClips,
                                        Vec3 axis) {
    using namespace soldier;
    float d = 0;
    if (!distance_between(model, player, d)) return std::nullopt;
    if (walking && d > attackDist) {
        Animation* a = parts_.model_anim(model);
        if (!a) return std::nullopt;
        if (playing_any(*a, deathClips)) {
            if (!on_shot_walking()) return std::nullopt;
            a->stop(moveAnim);  // the shot soldier stands still
        } else if (!advance(world(), parts_, object(), model, player, localSpeed, moveAnim, axis)) {
            return std::nullopt;
        }
    }
    // Measured again after the step, so a soldier that goes from 0.15 to 0.07 with attackDist 0.1
    // counts as arrived in this same frame.
    if (!distance_between(model, player, d)) return std::nullopt;
    return d;
}

void RifleSoldier::ground_frame() {
    using namespace soldier;
    if (!frame_goes_on()) return;
    std::optional<float> d = walk(true, {&parts_.onBelt, &parts_.squat}, Vec3::forward());
    if (!d) return;
    if (*d > attackDist) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        a->state(attackAnim).layer = -1;  // under the walk clip
        // Undoes the 0 set when firing. walk has already run, so the restored speed first counts
        // in the next frame.
        localSpeed = tempspeed;
        return;
    }
    if (!find_player_and_aim_point(world(), parts_, target, checkHitByEnemy)) return;
    // target was filled in by the lookup just above, which ends the frame when it fails.
    face_heading(transform(), target->transform().position());
    localSpeed = 0;
    Attack();
    // Nothing in the soldier family lifts this freeze again.
    if (RigidBody* b = parts_.own_body(object())) b->set_freeze_all(true);
}

void RifleSoldier::fire(float damage) {
    soldier::attack(world(), parts_, object(), model, attackAnim, idleAnim, flame, posGo,
                    checkHitByEnemy, damage);
}

}  // namespace dg

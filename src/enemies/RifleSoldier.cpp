#include "enemies/RifleSoldier.h"

#include "core/MatchState.h"
#include "platform/anim/anim.h"
#include "platform/physics/physics.h"

namespace dg {

void RifleSoldier::fields(FieldVisitor& v) {
    v.field("attackDist", attackDist);
    own_fields(v, Slot::AfterAttackDist);
    v.field("player", player);
    own_fields(v, Slot::AfterPlayer);
    v.field("target", target);
    v.field("checkHitByEnemy", checkHitByEnemy);
    v.field("moveAnim", moveAnim);
    v.field("attackAnim", attackAnim);
    v.field("idleAnim", idleAnim);
    own_fields(v, Slot::AfterIdleAnim);
    v.field("zombieFootStep", zombieFootStep);
    v.field("zombieAttack1", zombieAttack1);
    v.field("zombieAttack2", zombieAttack2);
    v.field("model", model);
    v.field("tempspeed", tempspeed, kPrivate);
    v.field("localSpeed", localSpeed);
    soldier::game_manager_field(v, "pauseCheck", pauseCheck);
    soldier::game_manager_field(v, "gameManager_var", gameManager_var);
    own_fields(v, Slot::AfterGameManager);
    v.field("flame", flame);
    v.field("rocketPostion", rocketPostion);
    v.field("posGo", posGo);
    own_fields(v, Slot::AfterPosGo);
}

bool RifleSoldier::set_up_clips() {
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
    if (!(match(world()).MAX_HEALTH > 0)) {
        if (Animation* a = parts_.model_anim(model)) {
            a->play(idleAnim);
            on_player_dead();
        }
        return false;
    }
    return true;
}

std::optional<float> RifleSoldier::walk(bool walking, std::initializer_list<const char*> deathClips,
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
    if (!distance_between(model, player, d)) return std::nullopt;
    return d;
}

void RifleSoldier::ground_frame() {
    using namespace soldier;
    if (!frame_goes_on()) return;
    std::optional<float> d = walk(true, {kDayingOnBelt, kDayingSquat}, Vec3::forward());
    if (!d) return;
    if (*d > attackDist) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        a->state(attackAnim).layer = -1;  // under the walk clip
        localSpeed = tempspeed;
        return;
    }
    if (!find_player_and_aim_point(world(), target, checkHitByEnemy)) return;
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

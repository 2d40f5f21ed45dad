#include "enemies/HeliSoldierAttackAI.h"

#include "core/MatchState.h"
#include "enemies/soldier_steps.h"
#include "platform/anim/anim.h"
#include "platform/physics/physics.h"

namespace dg {

void HeliSoldierAttackAI::fields(FieldVisitor& v) {
    v.field("attackDist", attackDist);
    v.field("player", player);
    v.field("target", target);
    v.field("checkHitByEnemy", checkHitByEnemy);
    v.field("moveAnim", moveAnim);
    v.field("attackAnim", attackAnim);
    v.field("idleAnim", idleAnim);
    v.field("zombieFootStep", zombieFootStep);
    v.field("zombieAttack1", zombieAttack1);
    v.field("zombieAttack2", zombieAttack2);
    v.field("model", model);
    v.field("tempspeed", tempspeed, kPrivate);
    v.field("localSpeed", localSpeed);
    soldier::game_manager_field(v, "pauseCheck", pauseCheck);
    soldier::game_manager_field(v, "gameManager_var", gameManager_var);
    v.field("flame", flame);
    v.field("rocketPostion", rocketPostion);
    v.field("posGo", posGo);
}

const MethodTable* HeliSoldierAttackAI::methods() const {
    static const MethodTable t{DG_METHOD(HeliSoldierAttackAI, Attack)};
    return &t;
}

void HeliSoldierAttackAI::start() {
    tempspeed = localSpeed;
    Animation* a = parts_.model_anim(model);
    if (!a) return;
    a->state(moveAnim).wrap = WrapMode::Loop;
    a->state(attackAnim).wrap = WrapMode::Once;
}

void HeliSoldierAttackAI::update() {
    using namespace soldier;
    World& w = world();
    if (GameManagerStatics::isPause) {
        if (Animation* a = parts_.model_anim(model)) a->stop();
        return;
    }
    if (!(GameManagerStatics::MAX_HEALTH > 0)) {
        if (Animation* a = parts_.model_anim(model)) a->play(idleAnim);
        return;
    }
    float d = 0;
    if (!distance_between(model, player, d)) return;
    if (d > attackDist) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        if (playing_any(*a, {kDayingOnBelt, kDayingSquat})) {
            a->stop(moveAnim);  // the shot soldier stands still
        } else if (!advance(w, parts_, object(), model, player, localSpeed, moveAnim,
                            Vec3::forward())) {
            return;
        }
    }
    float d2 = 0;
    if (!distance_between(model, player, d2)) return;
    if (d2 > attackDist) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        a->state(attackAnim).layer = -1;  // under the walk clip
        localSpeed = tempspeed;
        return;
    }
    if (!find_player_and_aim_point(w, target, checkHitByEnemy)) return;
    face_heading(transform(), target->transform().position());
    localSpeed = 0;
    Attack();
    if (RigidBody* b = parts_.own_body(object())) b->set_freeze_all(true);
}

void HeliSoldierAttackAI::Attack() {
    soldier::attack(world(), parts_, object(), model, attackAnim, idleAnim, flame, posGo,
                    checkHitByEnemy, kDamage);
}

}  // namespace dg

#include "enemies/HeliSoldierAI.h"

#include "core/MatchState.h"
#include "enemies/soldier_steps.h"
#include "platform/anim/anim.h"
#include "platform/physics/physics.h"

namespace dg {

void HeliSoldierAI::fields(FieldVisitor& v) {
    v.field("attackDist", attackDist);
    v.field("runDistance", runDistance);
    v.field("player", player);
    v.field("player2", player2);
    v.field("target", target);
    v.field("checkHitByEnemy", checkHitByEnemy);
    v.field("moveAnim", moveAnim);
    v.field("attackAnim", attackAnim);
    v.field("idleAnim", idleAnim);
    v.field("runAnim", runAnim);
    v.field("zombieFootStep", zombieFootStep);
    v.field("zombieAttack1", zombieAttack1);
    v.field("zombieAttack2", zombieAttack2);
    v.field("model", model);
    v.field("tempspeed", tempspeed, kPrivate);
    v.field("localSpeed", localSpeed);
    soldier::game_manager_field(v, "pauseCheck", pauseCheck);
    soldier::game_manager_field(v, "gameManager_var", gameManager_var);
    v.field("jump", jump);
    v.field("flame", flame);
    v.field("rocketPostion", rocketPostion);
    v.field("posGo", posGo);
    v.field("AIScriptInvoke", AIScriptInvoke);
}

const MethodTable* HeliSoldierAI::methods() const {
    static const MethodTable t{DG_METHOD(HeliSoldierAI, Attack)};
    return &t;
}

void HeliSoldierAI::start() {
    tempspeed = localSpeed;
    Animation* a = parts_.model_anim(model);
    if (!a) return;
    a->state(moveAnim).wrap = WrapMode::Loop;
    a->state(attackAnim).wrap = WrapMode::Once;
}

void HeliSoldierAI::update() {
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
    if (d > attackDist && jump) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        if (playing_any(*a, {kDayingOnBelt, kDayingSquat, kDayingOnBack})) {
            a->stop(moveAnim);
        } else if (!advance(w, parts_, object(), model, player, localSpeed, moveAnim,
                            Vec3::forward())) {
            return;
        }
    }
    float d2 = 0;
    if (!distance_between(model, player, d2)) return;
    if (d2 > attackDist) return;

    // Landed: this runs again every frame the trooper is still within the landing radius.
    jump = false;
    Animation* a = parts_.model_anim(model);
    if (!a) return;
    a->stop(moveAnim);
    a->play(runAnim);
    RigidBody* body = parts_.own_body(object());
    if (!body) return;
    body->set_freeze_all(true);

    float d3 = 0;
    if (!distance_between(model, player2, d3)) return;
    if (d3 > attackDist) {
        if (SoldierAI* s = AIScriptInvoke.get()) s->set_enabled(true);
    }
    if (d3 <= runDistance) {
        if (!find_player_and_aim_point(w, target, checkHitByEnemy)) return;
        face_heading(transform(), target->transform().position());
        localSpeed = 0;
        a->stop(runAnim);
        Attack();
        body->set_freeze_all(true);
    }
}

void HeliSoldierAI::Attack() {
    soldier::attack(world(), parts_, object(), model, attackAnim, idleAnim, flame, posGo,
                    checkHitByEnemy, kDamage);
}

}  // namespace dg

#include "enemies/StairSoldierAI.h"

#include "core/MatchState.h"
#include "enemies/soldier_steps.h"
#include "platform/anim/anim.h"
#include "platform/physics/physics.h"

namespace dg {

void StairSoldierAI::fields(FieldVisitor& v) {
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
    v.field("SoldAIscriptInvoke", SoldAIscriptInvoke);
    v.field("climbUp", climbUp);
    v.field("flame", flame);
    v.field("rocketPostion", rocketPostion);
    v.field("posGo", posGo);
}

const MethodTable* StairSoldierAI::methods() const {
    static const MethodTable t{DG_METHOD(StairSoldierAI, Attack)};
    return &t;
}

void StairSoldierAI::start() {
    tempspeed = localSpeed;
    Animation* a = parts_.model_anim(model);
    if (!a) return;
    a->state(moveAnim).wrap = WrapMode::Loop;
    a->state(attackAnim).wrap = WrapMode::Once;
}

void StairSoldierAI::update() {
    using namespace soldier;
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
    if (d > attackDist && climbUp) {
        Animation* a = parts_.model_anim(model);
        if (!a) return;
        if (playing_any(*a, {kDayingOnBelt, kDayingSquat, kDayingOnBack})) {
            // The shot climber falls off: gravity, and a push every frame it is still up.
            RigidBody* b = parts_.model_body(model);
            if (!b) return;
            b->set_use_gravity(true);
            b->add_force({-10, 0, 0});
            a->stop(moveAnim);
        } else if (!advance(world(), parts_, object(), model, player, localSpeed, moveAnim,
                            Vec3::up())) {
            return;
        }
    }
    float d2 = 0;
    if (!distance_between(model, player, d2)) return;
    if (d2 <= attackDist) {
        climbUp = false;
        if (SoldierAI* s = SoldAIscriptInvoke.get()) s->set_enabled(true);
    }
}

void StairSoldierAI::Attack() {
    soldier::attack(world(), parts_, object(), model, attackAnim, idleAnim, flame, posGo,
                    checkHitByEnemy, kDamage);
}

}  // namespace dg

/*
 * Walks a dropped trooper to its landing point, then decides in each frame between hand-over and
 * firing. Update leans on the pieces of RifleSoldier: frame_goes_on may end the frame, walk moves
 * and measures, and once jump is off walk only measures.
 */
#include "enemies/HeliSoldierAI.h"

#include "platform/anim/anim.h"
#include "platform/physics/physics.h"

namespace dg {

void HeliSoldierAI::fields(FieldVisitor& v) {
    DG_FIELD(v, attackDist);
    DG_FIELD(v, runDistance);
    DG_FIELD(v, player);
    DG_FIELD(v, player2);
    clip_fields(v);
    DG_FIELD(v, runAnim);
    body_fields(v);
    DG_FIELD(v, jump);
    muzzle_fields(v);
    DG_FIELD(v, AIScriptInvoke);
}

const MethodTable* HeliSoldierAI::methods() const {
    static const MethodTable t{DG_METHOD(HeliSoldierAI, Attack)};
    return &t;
}

void HeliSoldierAI::update() {
    using namespace soldier;
    if (!frame_goes_on()) return;
    std::optional<float> d =
        walk(jump, {&parts_.onBelt, &parts_.squat, &parts_.onBack}, Vec3::forward());
    if (!d || *d > attackDist) return;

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
    // The two tests are independent: with attackDist 2 and runDistance 5, a d3 of 3 switches
    // SoldierAI on and also fires, while 6 only hands over and 1 only fires.
    if (d3 > attackDist) {
        if (SoldierAI* s = AIScriptInvoke.get()) s->set_enabled(true);
    }
    if (d3 <= runDistance) {
        if (!find_player_and_aim_point(world(), parts_, target, checkHitByEnemy)) return;
        face_heading(transform(), target->transform().position());
        localSpeed = 0;
        a->stop(runAnim);
        Attack();
        body->set_freeze_all(true);
    }
}

}  // namespace dg

#include "enemies/StairSoldierAI.h"

#include "platform/physics/physics.h"

namespace dg {

void StairSoldierAI::fields(FieldVisitor& v) {
    DG_FIELD(v, attackDist);
    DG_FIELD(v, runDistance);
    DG_FIELD(v, player);
    DG_FIELD(v, player2);
    clip_fields(v);
    DG_FIELD(v, runAnim);
    body_fields(v);
    DG_FIELD(v, SoldAIscriptInvoke);
    DG_FIELD(v, climbUp);
    muzzle_fields(v);
}

const MethodTable* StairSoldierAI::methods() const {
    static const MethodTable t{DG_METHOD(StairSoldierAI, Attack)};
    return &t;
}

void StairSoldierAI::update() {
    using namespace soldier;
    if (!frame_goes_on()) return;
    std::optional<float> d =
        walk(climbUp, {&parts_.onBelt, &parts_.squat, &parts_.onBack}, Vec3::up());
    if (!d) return;
    if (*d <= attackDist) {
        climbUp = false;
        if (SoldierAI* s = SoldAIscriptInvoke.get()) s->set_enabled(true);
    }
}

bool StairSoldierAI::on_shot_walking() {
    // The shot climber falls off: gravity, and a push every frame it is still up. While
    // time stands still no physics step takes the pushes, so none are added: they would
    // pile up behind a pause panel and fling the body off at once when play resumes.
    RigidBody* b = parts_.model_body(model);
    if (!b) return false;
    b->set_use_gravity(true);
    if (world().time_scale() > 0) b->add_force({-10, 0, 0});
    return true;
}

}  // namespace dg

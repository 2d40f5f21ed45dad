/*
 * Chains two delayed calls by name: update queues Shake, and Shake queues CameraRepositioning.
 */
#include "camera/CamreScript.h"

#include "platform/anim/anim.h"
#include "platform/loop/world.h"

namespace dg {

void CamreScript::fields(FieldVisitor& v) {
    DG_FIELD(v, cameraShakeFactor, kPrivate);
}

const MethodTable* CamreScript::methods() const {
    // The invoke calls pass these names as strings, so a rename must change the table and the
    // calls together.
    static const MethodTable t{DG_METHOD(CamreScript, Shake),
                               DG_METHOD(CamreScript, CameraRepositioning)};
    return &t;
}

void CamreScript::update() {
    // One request per frame the flag is seen, so a flag held for several frames queues
    // several shakes.
    if (match(world()).isRocketFire) invoke("Shake", 0.1f);
}

void CamreScript::Shake() {
    world().log("Shake Camera");
    shake_position(world(), object_ref(), Vec3{0.3f, 0, 0}, cameraShakeFactor);
    // This delay outlasts the 0.3 s shake by 0.2 s; a shake longer than 0.5 s would still be
    // running when the resting positions are set.
    invoke("CameraRepositioning", 0.5f);
}

void CamreScript::CameraRepositioning() {
    world().log("Back to orignal position");
    if (ObjectRef cam = world().find("Main Camera"))
        cam->transform().set_local_position(kMainCameraRest);
    if (ObjectRef heli = world().find("heliInterier"))
        heli->transform().set_local_position(kHeliInterierRest);
}

}  // namespace dg

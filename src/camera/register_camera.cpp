/*
 * Passes the World to the camera component's own registration, then adds the five camera
 * behaviours to that World's registry; a further World needs its own call.
 */
#include "camera/register_camera.h"

#include "camera/CabinSway.h"
#include "camera/CameraRotation.h"
#include "camera/CamreScript.h"
#include "camera/MouseLock.h"
#include "camera/SmoothLookAt.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

void register_camera(World& w) {
    register_camera_component(w);
    ComponentRegistry& r = w.registry();
    r.add<MouseLock>();
    r.add<CameraRotation>();
    r.add<SmoothLookAt>();
    r.add<CamreScript>();
    r.add<CabinSway>();
}

}  // namespace dg

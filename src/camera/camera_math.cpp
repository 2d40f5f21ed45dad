/*
 * Starts an orbit from the camera's present rotation, and keeps physics from turning a camera that
 * has a rigid body.
 */
#include "camera/camera_math.h"

#include "platform/physics/physics.h"

namespace dg::camera_math {

void start_orbit(Component& self, float& yaw, float& pitch, float& distance, float initial) {
    Vec3 e = self.transform().euler_angles();
    yaw = e.y;
    pitch = e.x;
    distance = initial;
    if (auto* body = self.object().get_component<RigidBody>()) body->set_freeze_rotation(true);
}

}  // namespace dg::camera_math

// Pieces shared by the camera behaviours: the angle clamp, the accelerometer calibration
// and the placement on an orbit around a target.
#pragma once

#include "platform/math/math.h"
#include "platform/scene/scene_object.h"

namespace dg::camera_math {

/// Wraps once below -360 or above 360 (strict comparisons), then limits to [min, max].
inline float clamp_angle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    if (angle < min) return min;
    if (angle > max) return max;
    return angle;
}

/// The creation step both orbit cameras share after their calibration: yaw and pitch from
/// the object's Euler angles, the starting distance, and a rigid body's rotation frozen.
void start_orbit(Component& self, float& yaw, float& pitch, float& distance, float initial);

/// Limits v to [lo, hi], lo winning when the limits cross.
inline float clamp(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

/// The inverse of the pose that turns (0, 0, -1) into the measured acceleration: applied to
/// a later reading, it gives the acceleration relative to the phone's pose at calibration.
inline Mat4 calibration_from(Vec3 acceleration) {
    Quat q = Quat::from_to(Vec3{0, 0, -1}, acceleration);
    return Mat4::trs(Vec3::zero(), q, Vec3::one()).inverse();
}

/// Pitch clamp, rotation and position of an orbit around `target`; the camera sits
/// `distance` behind the target along its own viewing direction. Writes `pitch` back
/// clamped and sets the camera's world rotation, then its world position.
inline void place(Transform& camera, const Transform& target, float yaw, float& pitch,
                  float distance, int pitch_min, int pitch_max) {
    pitch = clamp_angle(pitch, float(pitch_min), float(pitch_max));
    Quat rotation = Quat::euler(pitch, yaw, 0);
    Vec3 position = target.position() + rotation * Vec3{0, 0, -distance};
    camera.set_rotation(rotation);
    camera.set_position(position);
}

}  // namespace dg::camera_math

/*
 * Keeps an orbit as yaw, pitch and distance, prepared on awake; each late update changes yaw and
 * distance, then hands all three to the shared camera maths to place this object around the
 * target. The accelerometer calibration stands apart: the orbit does not read it.
 */
#include "camera/CameraRotation.h"

#include "camera/camera_math.h"
#include "platform/loop/world.h"

namespace dg {

void CameraRotation::fields(FieldVisitor& v) {
    DG_FIELD(v, target);
    DG_FIELD(v, distanceMin);
    DG_FIELD(v, distanceMax);
    DG_FIELD(v, distanceInitial, kPrivate);
    DG_FIELD(v, yMinLimit);
    DG_FIELD(v, yMaxLimit);
    DG_FIELD(v, x, kPrivate);
    DG_FIELD(v, y, kPrivate);
    DG_FIELD(v, distanceCurrent, kPrivate);
    DG_FIELD(v, left, kPrivate);
    DG_FIELD(v, right, kPrivate);
    DG_FIELD(v, calibrationMatrix, kPrivate);
}

void CameraRotation::awake() {
    calibrateAccelerometer();
    camera_math::start_orbit(*this, x, y, distanceCurrent, distanceInitial);
}

float CameraRotation::ClampAngle(float angle, float min, float max) {
    return camera_math::clamp_angle(angle, min, max);
}

void CameraRotation::calibrateAccelerometer() {
    calibrationMatrix = camera_math::calibration_from(world().input().acceleration());
}

Vec3 CameraRotation::getAccelerometer(Vec3 accelerator) const {
    return calibrationMatrix.transform_direction(accelerator);
}

// At 60 frames a second the idle drift of -0.08 makes -4.8 degrees a second, one circle in 75
// seconds.
void CameraRotation::late_update() {
    if (world().time_scale() == 0 || match(world()).isPause || !target) return;
    // Per late update, not per second: the circling speed follows the frame rate.
    x += right ? 0.1f : left ? -0.1f : -0.08f;
    // A positive wheel value moves closer; the stored distance itself is limited, so scrolling
    // past an end leaves no excess to undo.
    distanceCurrent = camera_math::clamp(
        distanceCurrent - world().input().axis("Mouse ScrollWheel"), distanceMin, distanceMax);
    camera_math::place(transform(), target->transform(), x, y, distanceCurrent, yMinLimit,
                       yMaxLimit);
}

}  // namespace dg

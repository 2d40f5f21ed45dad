#include "camera/CameraRotation.h"

#include "camera/camera_math.h"
#include "platform/loop/world.h"

namespace dg {

void CameraRotation::fields(FieldVisitor& v) {
    v.field("target", target);
    v.field("distanceMin", distanceMin);
    v.field("distanceMax", distanceMax);
    v.field("distanceInitial", distanceInitial, kPrivate);
    v.field("yMinLimit", yMinLimit);
    v.field("yMaxLimit", yMaxLimit);
    v.field("x", x, kPrivate);
    v.field("y", y, kPrivate);
    v.field("distanceCurrent", distanceCurrent, kPrivate);
    v.field("left", left, kPrivate);
    v.field("right", right, kPrivate);
    v.field("calibrationMatrix", calibrationMatrix, kPrivate);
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

void CameraRotation::late_update() {
    if (world().time_scale() == 0 || match(world()).isPause || !target) return;
    // Per late update, not per second: the circling speed follows the frame rate.
    x += right ? 0.1f : left ? -0.1f : -0.08f;
    distanceCurrent = camera_math::clamp(
        distanceCurrent - world().input().axis("Mouse ScrollWheel"), distanceMin, distanceMax);
    camera_math::place(transform(), target->transform(), x, y, distanceCurrent, yMinLimit,
                       yMaxLimit);
}

}  // namespace dg

/*
 * Turns touches into an orbit camera in two steps that share the yaw, the pitch and the direction
 * flags. update() lets the first finger's drag change the angles and set the direction;
 * late_update() adds the steady turn, applies wheel and pinch to the distance, and places the
 * camera. Placement comes last, so it uses the frame's final angles and distance.
 */
#include "camera/SmoothLookAt.h"

#include "camera/camera_math.h"
#include "platform/loop/world.h"

namespace dg {

void SmoothLookAt::fields(FieldVisitor& v) {
    DG_FIELD(v, target);
    DG_FIELD(v, distanceMin);
    DG_FIELD(v, distanceMax);
    DG_FIELD(v, distanceInitial);
    DG_FIELD(v, scrollSpeed);
    DG_FIELD(v, xSpeed);
    DG_FIELD(v, ySpeed);
    DG_FIELD(v, yMinLimit);
    DG_FIELD(v, yMaxLimit);
    DG_FIELD(v, x, kPrivate);
    DG_FIELD(v, y, kPrivate);
    DG_FIELD(v, distanceCurrent, kPrivate);
    DG_FIELD(v, startTime);
    DG_FIELD(v, startPos);
    DG_FIELD(v, left);
    DG_FIELD(v, right);
    DG_FIELD(v, upperLeft);
    DG_FIELD(v, upperRight);
    DG_FIELD(v, calibrationMatrix);
}

void SmoothLookAt::awake() {
    calibrateAccelerometer();
    camera_math::start_orbit(*this, x, y, distanceCurrent, distanceInitial);
}

float SmoothLookAt::ClampAngle(float angle, float min, float max) {
    return camera_math::clamp_angle(angle, min, max);
}

void SmoothLookAt::calibrateAccelerometer() {
    calibrationMatrix = camera_math::calibration_from(world().input().acceleration());
}

Vec3 SmoothLookAt::getAccelerometer(Vec3 accelerator) const {
    return calibrationMatrix.transform_direction(accelerator);
}

void SmoothLookAt::update() {
    const InputState& in = world().input();
    if (in.touch_count() == 0) return;
    const Touch& t = in.touch(0);
    if (t.phase == TouchPhase::Began) {
        startPos = t.position;
        return;
    }
    if (t.phase != TouchPhase::Moved) return;
    // The offset from where the touch began, not this frame's movement: a finger held far
    // from its start keeps adding on every frame it moves.
    Vec2 d = t.position - startPos;
    // A finger 180 pixels right of its start adds 2 degrees of yaw on each frame it moves; 180
    // pixels up takes 2 degrees off the pitch.
    x += d.x / 90.0f;
    right = d.x >= 0;
    left = !right;
    y += d.y / -90.0f;
    upperRight = d.y >= 0;
    upperLeft = !upperRight;
}

void SmoothLookAt::late_update() {
    if (!target) return;
    // Per late update, not per second; the last drag's direction persists.
    x += right ? 0.7f : left ? -0.7f : -0.3f;
    const InputState& in = world().input();
    distanceCurrent -= in.axis("Mouse ScrollWheel") * scrollSpeed;
    if (in.touch_count() >= 2) {
        const Touch& a = in.touch(0);
        const Touch& b = in.touch(1);
        Vec2 now = a.position - b.position;
        // Taking each finger's own movement off its position gives last frame's gap, so only the
        // change in the gap zooms.
        Vec2 before = (a.position - a.delta_position) - (b.position - b.delta_position);
        // Spreading the fingers brings the camera nearer.
        distanceCurrent += (now.length() - before.length()) * -0.5f;
    }
    // Limited after both wheel and pinch: from 12.5, a spread of 10 pixels gives 7.5, which the
    // default limits raise to 10.
    distanceCurrent = camera_math::clamp(distanceCurrent, distanceMin, distanceMax);
    camera_math::place(transform(), target->transform(), x, y, distanceCurrent, yMinLimit,
                       yMaxLimit);
}

}  // namespace dg

#include "camera/MouseLock.h"

#include "camera/camera_math.h"
#include "core/Settings.h"
#include "platform/loop/world.h"
#include "platform/physics/physics.h"

namespace dg {

namespace {

// Rotation by `degrees` about a world axis.
Quat R(Vec3 axis, float degrees) { return Quat::angle_axis(degrees, axis); }

/// The player's aim scale (percent settings) for one input kind: its own sensitivity, and
/// the scope's on top while zoomed. 100 percent multiplies by exactly 1.
float aim_gain(const Settings& s, int percent, bool zoomed) {
    float g = float(percent) / 100.0f;
    if (zoomed) g *= float(s.scopeSensitivity) / 100.0f;
    return g;
}

}  // namespace

void MouseLock::fields(FieldVisitor& v) {
    DG_FIELD(v, axes);
    DG_FIELD(v, sensitivityX);
    DG_FIELD(v, sensitivityY);
    DG_FIELD(v, minimumX);
    DG_FIELD(v, maximumX);
    DG_FIELD(v, minimumY);
    DG_FIELD(v, maximumY);
    DG_FIELD(v, rotationX);
    DG_FIELD(v, rotationY);
    DG_FIELD(v, originalRotation);
    DG_FIELD(v, rectRotate, kPrivate);
}

void MouseLock::awake() {
    float w = float(world().screen_width());
    float h = float(world().screen_height());
    rectRotate = Rect{0, 0, w + w * (-0.15f), h};

    if (auto* body = object().get_component<RigidBody>()) body->set_freeze_rotation(true);
    originalRotation = transform().local_rotation();
}

float MouseLock::ClampAngle(float angle, float min, float max) {
    return camera_math::clamp_angle(angle, min, max);
}

void MouseLock::update() {
    if (world().time_scale() == 0 || match(world()).isPause) return;
    if (world().is_desktop_platform())
        look_with_mouse();
    else
        look_with_touch();
}

void MouseLock::look_with_mouse() {
    const InputState& in = world().input();
    // A captured pointer (the desktop window) aims with every movement; otherwise only a
    // pointer over the drag area does.
    if (!in.pointer_captured() && !rectRotate.contains(in.mouse_position())) return;
    const Settings& s = settings(world());
    const float gain = aim_gain(s, s.lookSensitivity, match(world()).isSnipper);
    const float dx = in.axis("Mouse X") * gain;
    const float dy = in.axis("Mouse Y") * gain * (s.invertY ? -1.0f : 1.0f);
    switch (axes) {
        case RotationAxes::MouseXAndY:
            // The mouse turns at twice the configured sensitivity in this mode only.
            rotationX += dx * sensitivityX * 2;
            rotationY += dy * sensitivityY * 2;
            apply_both();
            break;
        case RotationAxes::MouseX:
            // Yaw alone from the mouse is neither wrapped nor limited.
            rotationX += dx * sensitivityX;
            transform().set_local_rotation(originalRotation * R(Vec3::up(), rotationX));
            break;
        case RotationAxes::MouseY:
            rotationY += dy * sensitivityY;
            rotationY = ClampAngle(rotationY, minimumY, maximumY);
            transform().set_local_rotation(originalRotation * R(Vec3::right(), -rotationY));
            break;
    }
}

void MouseLock::look_with_touch() {
    const InputState& in = world().input();
    if (in.touch_count() == 0) return;
    // Only the first finger counts: one resting on the strip blocks every other.
    const Touch& t = in.touch(0);
    if (!rectRotate.contains(t.position)) return;
    const Settings& s = settings(world());
    const float gain = aim_gain(s, s.touchSensitivity, match(world()).isSnipper);
    const Vec2 d{t.delta_position.x * gain,
                 t.delta_position.y * gain * (s.invertY ? -1.0f : 1.0f)};
    switch (axes) {
        case RotationAxes::MouseXAndY:
            rotationX += d.x * sensitivityX;
            rotationY += d.y * sensitivityY;
            apply_both();
            break;
        case RotationAxes::MouseX:
            rotationX += d.x * sensitivityX;
            rotationX = ClampAngle(rotationX, minimumX, maximumX);
            transform().set_local_rotation(originalRotation * R(Vec3::up(), rotationX));
            break;
        case RotationAxes::MouseY:
            rotationY += d.y * sensitivityY;
            rotationY = ClampAngle(rotationY, minimumY, maximumY);
            transform().set_local_rotation(originalRotation * R(Vec3::right(), -rotationY));
            break;
    }
}

void MouseLock::apply_both() {
    rotationX = ClampAngle(rotationX, minimumX, maximumX);
    rotationY = ClampAngle(rotationY, minimumY, maximumY);
    transform().set_local_rotation(originalRotation * R(Vec3::up(), rotationX) *
                                   R(-Vec3::right(), rotationY));
}

}  // namespace dg

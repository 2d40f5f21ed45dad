// Turns the gun camera by the player's drag on the left 85 % of the touch screen, or by the
// mouse on the Windows builds: two accumulated angles (yaw, pitch), limited, applied to the
// rotation the object had at creation. Stands still while the game is paused or time stops.
// In the desktop window the pointer may be captured (InputState::pointer_captured): then
// every mouse movement aims, wherever the hidden pointer would be; the drag area rule
// holds for every other run (headless, scripted input, the phone).
// The player's settings scale the input before the sensitivities: settings.lookSensitivity
// the mouse (and the stick, which arrives as mouse movement), settings.touchSensitivity the
// drag, settings.scopeSensitivity both while zoomed; settings.invertY flips the pitch input.
// At their defaults the input is used as it comes.
#pragma once

#include "core/MatchState.h"
#include "platform/scene/component.h"

namespace dg {

/// Which angles the look drives.
enum class RotationAxes : int { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

class MouseLock final : public Component {
    DG_COMPONENT(MouseLock, "MouseLock")
public:
    RotationAxes axes = RotationAxes::MouseXAndY;
    float sensitivityX = 0.5f;  ///< degrees of yaw per unit of horizontal input
    float sensitivityY = 0.5f;  ///< degrees of pitch per unit of vertical input
    float minimumX = -360.0f;
    float maximumX = 360.0f;
    float minimumY = -20.0f;
    float maximumY = 20.0f;
    float rotationX = 0;    ///< accumulated yaw, degrees
    float rotationY = 0;    ///< accumulated pitch, degrees, positive looks up
    Quat originalRotation;  ///< local rotation captured at creation

    void fields(FieldVisitor& v) override;
    void awake() override;
    void update() override;

    /// Wraps once below -360 or above 360, then limits to [min, max].
    static float ClampAngle(float angle, float min, float max);

private:
    /// The drag area: the left 85 % of the screen, pixels, bottom-left origin. Taken once
    /// from the screen size at creation and never recomputed: the World is not reachable
    /// while the behaviour is constructed, so awake() takes it before anything else.
    Rect rectRotate;

    void look_with_mouse();
    void look_with_touch();
    void apply_both();
};

}  // namespace dg

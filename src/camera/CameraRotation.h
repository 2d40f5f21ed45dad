// The orbit camera: circles its target slowly and steadily, always looking at it, by a
// fixed yaw step after every frame's updates; the mouse wheel sets the distance within
// limits. Stands still while the game is paused or time stops (the gunner switches it off
// when the player dies).
#pragma once

#include "core/MatchState.h"
#include "platform/scene/component.h"

namespace dg {

class CameraRotation : public Component {
    DG_COMPONENT(CameraRotation, "CameraRotation")
public:
    ObjectRef target;        ///< the object circled
    float distanceMin = 10;  ///< nearest distance to the target
    float distanceMax = 15;  ///< farthest distance to the target
    int yMinLimit = -40;     ///< lowest pitch, degrees
    int yMaxLimit = 80;      ///< highest pitch, degrees

    void fields(FieldVisitor& v) override;
    void awake() override;
    void late_update() override;

    /// Wraps once below -360 or above 360, then limits to [min, max].
    static float ClampAngle(float angle, float min, float max);
    /// Reads the acceleration now and keeps the inverse of that pose.
    void calibrateAccelerometer();
    /// An acceleration relative to the pose at calibration (rotation only).
    Vec3 getAccelerometer(Vec3 accelerator) const;

private:
    float distanceInitial = 12.5f;
    float x = 0;  ///< yaw, degrees
    float y = 0;  ///< pitch, degrees
    float distanceCurrent = 0;
    bool left = false;   ///< steer left; nothing sets it
    bool right = false;  ///< steer right; nothing sets it
    Mat4 calibrationMatrix;
};

}  // namespace dg

// The touch orbit camera: circles its target, always looking at it. A one-finger drag steers
// the turn and sets its direction, which persists after the finger lifts (so after the first
// drag it never stops turning); a two-finger pinch and the mouse wheel set the distance.
// Unlike the plain orbit camera it ignores pause and the time scale.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class SmoothLookAt : public Component {
    DG_COMPONENT(SmoothLookAt, "SmoothLookAt")
public:
    ObjectRef target;        ///< the object circled
    float distanceMin = 10;  ///< nearest distance
    float distanceMax = 15;  ///< farthest distance
    float distanceInitial = 12.5f;
    float scrollSpeed = 1;    ///< distance change per unit of mouse wheel
    float xSpeed = 250;       ///< kept for the scene; nothing reads it
    float ySpeed = 120;       ///< kept for the scene; nothing reads it
    int yMinLimit = -40;      ///< lowest pitch, degrees
    int yMaxLimit = 80;       ///< highest pitch, degrees
    float startTime = 0;      ///< kept for the scene; nothing reads it
    Vec2 startPos;            ///< where the current first touch began, pixels
    bool left = false;        ///< the last horizontal drag went left
    bool right = false;       ///< the last horizontal drag went right (or stood still)
    bool upperLeft = false;   ///< the last vertical drag went down; nothing reads it
    bool upperRight = false;  ///< the last vertical drag went up (or stood still)
    Mat4 calibrationMatrix;   ///< tilt calibration taken at creation

    void fields(FieldVisitor& v) override;
    void awake() override;
    void update() override;
    void late_update() override;

    /// Wraps once below -360 or above 360, then limits to [min, max].
    static float ClampAngle(float angle, float min, float max);
    /// Reads the acceleration now and keeps the inverse of that pose.
    void calibrateAccelerometer();
    /// An acceleration relative to the pose at calibration (rotation only).
    Vec3 getAccelerometer(Vec3 accelerator) const;

private:
    float x = 0;  ///< yaw, degrees
    float y = 0;  ///< pitch, degrees
    float distanceCurrent = 0;
};

}  // namespace dg

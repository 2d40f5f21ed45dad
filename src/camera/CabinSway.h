// The cabin frame's sway: the door frame, floor and roof of the player's helicopter move a
// little against the gunner's view as the helicopter flies its orbit, a slow roll that
// follows the orbit's heading (gusts met once per stretch of the circle), a faster shiver of
// the rotor, and a bob. Cosmetic: it moves only `frame`, a visual-only object inside the
// cabin that holds the cabin's meshes; the cabin object that the rules place ("heliInterier"),
// its colliders, the camera and every angle of the aim stay as they are.
//
// Stateless: the pose is a function of the orbit's heading and the game clock, so a replay
// (also one resumed midway) draws the same sway, a paused game holds it, and the cabin stands
// still in its pose after the player's death stops the orbit.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class CabinSway : public Component {
    DG_COMPONENT(CabinSway, "CabinSway")
public:
    ObjectRef frame;             ///< what sways: the cabin's meshes
    ObjectRef orbit;             ///< the orbit rig, whose heading drives the slow roll
    float swayDegrees = 0.8f;    ///< largest slow roll, degrees
    /// Degrees of orbit heading per slow roll cycle; a divisor of 180 keeps the roll smooth
    /// where the heading wraps from 180 to -180.
    float swayPeriod = 45;
    float shiverDegrees = 0.12f; ///< the rotor's shiver, degrees
    float bobHeight = 0.012f;    ///< up and down, scene units
    float bobRate = 1.3f;        ///< bobs per second

    void fields(FieldVisitor& v) override;
    void late_update() override;

    /// The frame's local Euler angles and position for an orbit heading and clock.
    void pose(float heading, double clock, Vec3& euler, Vec3& position) const;
};

}  // namespace dg

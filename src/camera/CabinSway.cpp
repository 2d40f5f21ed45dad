/*
 * Each late update turns the orbit rig's heading and the game clock into small angles and an
 * offset, which replace the frame's local rotation and position outright, so nothing accumulates.
 */
#include "camera/CabinSway.h"

#include <cmath>

#include "platform/loop/world.h"

namespace dg {

void CabinSway::fields(FieldVisitor& v) {
    DG_FIELD(v, frame);
    DG_FIELD(v, orbit);
    DG_FIELD(v, swayDegrees);
    DG_FIELD(v, swayPeriod);
    DG_FIELD(v, shiverDegrees);
    DG_FIELD(v, bobHeight);
    DG_FIELD(v, bobRate);
}

void CabinSway::pose(float heading, double clock, Vec3& euler, Vec3& position) const {
    constexpr double kTau = 6.283185307179586;
    // A zero period holds roll at 0 and pitch at a constant tilt.
    const double along = swayPeriod != 0 ? double(heading) / double(swayPeriod) : 0;
    const float roll = swayDegrees * float(std::sin(kTau * along));
    // Pitch runs at half the roll's rate, and both must close over a full circle: a period of 45
    // gives 8 rolls and 4 pitches, but 40 gives 9 and 4.5, a jump at the wrap.
    const float pitch = 0.4f * swayDegrees * float(std::sin(kTau * along * 0.5 + 1.3));
    // Two close rotor rates beat against each other, so the shiver never looks looped.
    const float shiver = shiverDegrees * float(std::sin(kTau * 7.1 * clock) * std::sin(kTau * 0.37 * clock));
    const float bob = bobHeight * float(std::sin(kTau * bobRate * clock));
    euler = {pitch + shiver, 0, roll + shiver * 0.5f};
    position = {0.3f * bob * float(std::sin(kTau * 0.5 * along)), bob, 0};
}

void CabinSway::late_update() {
    if (!frame) return;
    const float heading = orbit ? orbit->transform().rotation().euler_angles().y : 0.0f;
    Vec3 euler, position;
    pose(heading, world().time_precise(), euler, position);
    frame->transform().set_local_rotation(Quat::euler(euler));
    frame->transform().set_local_position(position);
}

}  // namespace dg

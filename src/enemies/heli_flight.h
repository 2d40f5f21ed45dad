// The flight step of the enemy helicopter's arrival and departure behaviours.
#pragma once

#include "platform/math/math.h"

namespace dg::heli {

/// One frame of flight towards `goal` from `from`, `f` seconds long: with d = goal - from,
/// a = d x f and b = unit(d) x maxMovementSpeed x f, the step takes on each axis the
/// smaller SIGNED value of a and b. So on an axis where the goal lies in the positive
/// direction the speed is limited, while on one where it lies in the negative direction
/// the larger movement wins (the whole remaining distance per second when the goal is far).
/// At the goal (d zero) the step is zero.
inline Vec3 flight_step(Vec3 from, Vec3 goal, float maxMovementSpeed, float f) {
    Vec3 d = goal - from;
    Vec3 a = d * f;
    Vec3 b = d.normalized() * (maxMovementSpeed * f);
    auto lo = [](float x, float y) { return x < y ? x : y; };
    return {lo(a.x, b.x), lo(a.y, b.y), lo(a.z, b.z)};
}

}  // namespace dg::heli

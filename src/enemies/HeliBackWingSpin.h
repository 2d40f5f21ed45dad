// The enemy helicopter's tail rotor: every frame turns `backFan` about its local axes by the
// Euler angles (wingsSpeed x frame time, 180, 180). Applied z, then x, then y, that is a
// turn of 180 - wingsSpeed x frame time degrees about the local x axis, so the rotor flips
// by 180 degrees each frame and keeps turning even while time is stopped.
#pragma once

#include "platform/loop/world.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace dg {

class HeliBackWingSpin : public Component {
    DG_COMPONENT(HeliBackWingSpin, "HeliBackWingSpin")
public:
    ObjectRef backFan;        ///< the tail rotor
    float wingsSpeed = 1000;  ///< degrees per second

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, backFan);
        DG_FIELD(v, wingsSpeed);
    }
    void update() override {
        // (x, 180, 180), not (x, 0, 0): the rotor's look of spinning comes from the flip.
        if (SceneObject* f = backFan.get())
            f->transform().rotate({wingsSpeed * world().delta_time(), 180, 180});
    }
};

}  // namespace dg

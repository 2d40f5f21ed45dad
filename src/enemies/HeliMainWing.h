// The enemy helicopter's main rotor: turns `topfan` about its local z axis by `wingsSpeed`
// degrees per second of game time, so it stands still while time is stopped.
#pragma once

#include "platform/loop/world.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace dg {

class HeliMainWing : public Component {
    DG_COMPONENT(HeliMainWing, "HeliMainWing")
public:
    ObjectRef topfan;         ///< the main rotor
    float wingsSpeed = 1000;  ///< degrees per second

    void fields(FieldVisitor& v) override {
        DG_FIELD(v, topfan);
        DG_FIELD(v, wingsSpeed);
    }
    void update() override {
        if (SceneObject* f = topfan.get())
            f->transform().rotate({0, 0, wingsSpeed * world().delta_time()});
    }
};

}  // namespace dg

// Destroys its object once its countdown of game time drops below zero (hit effects,
// spent shells). The countdown follows the time scale, so it stands still while time does.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class AutoDestroy : public Component {
    DG_COMPONENT(AutoDestroy, "AutoDestroy")
public:
    /// Seconds left before the object is destroyed.
    float time = 0;

    void fields(FieldVisitor& v) override { DG_FIELD(v, time); }
    void update() override;
};

}  // namespace dg

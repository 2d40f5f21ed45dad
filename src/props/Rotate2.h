// Spinner: every frame turns its object by 11 degrees about its local y axis. The step is per frame,
// not per second, so the speed follows the frame rate and goes on while time is stopped.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class Rotate2 : public Component {
    DG_COMPONENT(Rotate2, "Rotate2")
public:
    void update() override { transform().rotate({0, 11, 0}); }
};

}  // namespace dg

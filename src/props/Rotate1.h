// Spinner: every frame turns its object by -5 degrees about its local z axis. The step is per frame,
// not per second, so the speed follows the frame rate and goes on while time is stopped.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class Rotate1 : public Component {
    DG_COMPONENT(Rotate1, "Rotate1")
public:
    void update() override { transform().rotate({0, 0, -5}); }
};

}  // namespace dg

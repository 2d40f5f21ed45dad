// Spinner: every frame turns its object by one degree about its local x axis. The step is per frame,
// not per second, so the speed follows the frame rate and goes on while time is stopped.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class rotate : public Component {
    DG_COMPONENT(rotate, "rotate")
public:
    void update() override { transform().rotate({1, 0, 0}); }
};

}  // namespace dg

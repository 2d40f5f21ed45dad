// A placeholder behaviour that content attaches to some objects; it does nothing.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class Vlocity : public Component {
    DG_COMPONENT(Vlocity, "Vlocity")
public:
    void start() override {}
    void update() override {}
};

}  // namespace dg

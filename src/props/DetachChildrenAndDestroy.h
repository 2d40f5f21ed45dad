// Hands its children to its own parent (or makes them top-level objects), keeping where
// they are in the world, then destroys its own object. Lets content group objects for
// placement without the group surviving into play.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class DetachChildrenAndDestroy : public Component {
    DG_COMPONENT(DetachChildrenAndDestroy, "DetachChildrenAndDestroy")
public:
    void start() override;
};

}  // namespace dg

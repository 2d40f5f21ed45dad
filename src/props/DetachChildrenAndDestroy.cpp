#include "props/DetachChildrenAndDestroy.h"

#include "platform/loop/world.h"

namespace dg {

void DetachChildrenAndDestroy::start() {
    Transform& t = transform();
    ObjectRef parent = t.parent();
    if (!parent) {
        t.detach_children();
    } else {
        // Take the list first so every child moves exactly once.
        std::vector<ObjectRef> children = t.children();
        for (auto& c : children)
            if (c) c->transform().set_parent(parent, true);
    }
    world().destroy(object_ref());
}

}  // namespace dg

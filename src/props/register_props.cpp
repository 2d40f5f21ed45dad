/*
 * Adds the small scene behaviours to the component registry, which lets scene data create them by
 * the type names they declare.
 */
#include "props/register_props.h"

#include "platform/loop/world.h"
#include "props/AutoDestroy.h"
#include "props/DetachChildrenAndDestroy.h"
#include "props/Rotate1.h"
#include "props/Rotate2.h"
#include "props/Vlocity.h"
#include "props/rotate.h"

namespace dg {

void register_props(ComponentRegistry& r) {
    r.add<AutoDestroy>();
    r.add<DetachChildrenAndDestroy>();
    r.add<rotate>();
    r.add<Rotate1>();
    r.add<Rotate2>();
    r.add<Vlocity>();
}

}  // namespace dg

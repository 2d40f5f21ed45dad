#include "props/AutoDestroy.h"

#include "platform/loop/world.h"

namespace dg {

void AutoDestroy::update() {
    time -= world().delta_time();
    if (time < 0) world().destroy(object_ref());  // strictly below: 0 itself stays one more frame
}

}  // namespace dg

#include "camera/register_camera.h"

#include "platform/loop/world.h"

namespace dg {

void register_camera(World&) {}

}  // namespace dg

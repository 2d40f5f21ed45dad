#include "camera/register_camera.h"

#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

void register_camera(World& w) { register_camera_component(w); }

}  // namespace dg

#include "frontend/register_frontend.h"

#include "platform/loop/world.h"

namespace dg {

void register_frontend(World&) {}

}  // namespace dg

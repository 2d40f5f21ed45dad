#include "level/register_level.h"

#include "platform/loop/world.h"

namespace dg {

void register_level(World&) {}

}  // namespace dg

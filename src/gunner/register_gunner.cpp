#include "gunner/register_gunner.h"

#include "platform/loop/world.h"

namespace dg {

void register_gunner(World&) {}

}  // namespace dg

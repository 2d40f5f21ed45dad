#include "enemies/register_enemies.h"

#include "platform/loop/world.h"

namespace dg {

void register_enemies(World&) {}

}  // namespace dg

#pragma once

namespace dg {
class World;
/// Registers this folder's behaviours (and anything they need at start-up) with the World.
void register_enemies(World& w);
}  // namespace dg

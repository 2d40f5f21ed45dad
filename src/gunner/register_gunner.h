#pragma once

namespace dg {
class World;
/// Registers this folder's behaviours (and anything they need at start-up) with the World.
void register_gunner(World& w);
}  // namespace dg

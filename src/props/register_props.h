#pragma once

namespace dg {
class ComponentRegistry;
/// Registers the small scene behaviours under their content names.
void register_props(ComponentRegistry& r);
}  // namespace dg

// State dumps: every object with every reflected field (private ones included) as JSON,
// for the report's snapshots and for tests that read what a behaviour holds.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace dg {

class World;
class Component;
class SceneObject;
class SharedState;

/// {"name": value, ...} of one component's field list. References appear as the path of
/// the object they name (null when none), textures/sounds/templates by name.
void dump_fields(Component& c, nlohmann::json& out);
/// {"name": value, ...} of the World's shared state (the report's "statics").
void dump_fields(SharedState& s, nlohmann::json& out);
/// {"path", "tag", "active", "position", "rotation", "components": [...]} of one object.
void dump_object(SceneObject& o, nlohmann::json& out);
/// Every scene object in scene order.
void dump_scene(World& w, nlohmann::json& out);

}  // namespace dg

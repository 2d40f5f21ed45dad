// State dumps: every object with every reflected field (private ones included) as JSON,
// for the report's snapshots and for tests that read what a behaviour holds.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace dg {

class FieldVisitor;
class Scene;
class SceneObject;

/// {"name": value, ...} of the field list that `fields` walks with the visitor it is given.
/// References appear as the path of the object they name (null when none),
/// textures/sounds/templates by name.
void dump_field_list(const std::function<void(FieldVisitor&)>& fields, nlohmann::json& out);
/// The same of anything with a field list: a component, the World's shared state (the
/// report's "statics").
template <class Reflected>
void dump_fields(Reflected& r, nlohmann::json& out) {
    dump_field_list([&r](FieldVisitor& v) { r.fields(v); }, out);
}
/// {"path", "tag", "active", "position", "rotation", "components": [...]} of one object.
void dump_object(SceneObject& o, nlohmann::json& out);
/// Every scene object in scene order.
void dump_scene(const Scene& s, nlohmann::json& out);

}  // namespace dg

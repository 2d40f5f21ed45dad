// The content loader: scenes and templates from JSON, as a level designer hands them over.
//
// content/scenes/order.json   {"scenes": ["splash.json", "menu.json", "level.json", ...]}
//                             lists the scene files by index.
// A scene file                {"objects": [object, ...]}
// A template file             content/templates/<Name>.json holding one object.
// An object                   {"name": "Gun", "tag": "Metal", "active": true,
//                              "position": [x, y, z], "rotation": [ex, ey, ez] (Euler, deg),
//                              "scale": [x, y, z], "components": [component, ...],
//                              "children": [object, ...]}
//                             or {"template": "Name", "name": ..., "position": ...} to place a
//                             copy of a template (named as given, default the template name).
// A component                 {"type": "Enemy Instantiate", "enabled": true, <field>: <value>}
// Field values                numbers, strings, booleans, [x, y(, z(, w))] vectors / colours /
//                             rectangles, {"ref": "Path/To/Object"} (optionally with
//                             "component": "Type"), {"template": "Name"}, {"texture": "name"},
//                             {"sound": "name"}, {"skin": "name"}, {"clip": "name"}, null,
//                             arrays of these, objects for nested records.
// A template file may name a base template and list only what differs ("base"), and an
// Animation's clips may be named clip files (content/clips/<name>.json): see expand.h.
// Reference paths start at a top-level object of the scene. Inside a template, a path whose
// first name is the template's own root points into the template (and into each copy);
// any other path names a scene object and is resolved each time a copy is made.
//
// Bad content is refused with one line naming the file, object path, component and field and
// what is wrong: unknown type, unknown field, private field, wrong kind of value, missing
// reference, ambiguous path (duplicate sibling names). No input crashes the loader.
//
// Files are read as text_file.h says (regular files only, at most 16 MiB, JSON at most 256
// levels deep). One load (a scene with the templates it pulls in, or one template loaded on
// its own) is also held to the limits below, far above what the shipped content needs; going
// over one is refused with a line naming the file and the limit. The builder recurses only
// along object nesting, which the depth limit bounds, and each object created costs constant
// work, so load time grows linearly with the objects created.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dg {

/// Deepest object nesting in the scene, counting through placed template copies.
inline constexpr int kMaxObjectDepth = 64;
/// Templates loaded from inside templates (a placed copy or a template field).
inline constexpr int kMaxTemplateDepth = 16;
/// Objects one load may create: scene objects, template prototypes and copies.
inline constexpr size_t kMaxObjectsPerLoad = 100000;

class World;

/// Loads the objects of a scene file into the World's current scene.
bool load_scene_text(World& w, const std::string& text, const std::string& file_label,
                     std::string& error);
bool load_scene_file(World& w, const std::string& path, std::string& error);

/// Loads a template into the World's template store under its root's name.
bool load_template_text(World& w, const std::string& text, const std::string& file_label,
                        std::string& error);

/// Reads the scene order of `content_dir`; false with error when missing or malformed.
bool read_scene_order(const std::string& content_dir, std::vector<std::string>& files,
                      std::string& error);

/// Points the World at a content folder: scene loading by index from its order file and
/// templates on demand from its templates/ folder. False with error when the order file is
/// unusable.
bool install_content(World& w, const std::string& content_dir, std::string& error);

/// Reads a whole file; false with error when it cannot be read.
bool read_text_file(const std::string& path, std::string& out, std::string& error);

}  // namespace dg

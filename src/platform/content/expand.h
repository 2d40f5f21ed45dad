// Content expansion: what the loader does to a file's JSON before it builds objects from it.
//
// Template inheritance. A template file may name a base template and give only what differs:
//   {"base": "Soldier_1", "name": "Soldier_2", "tag": "Enemy2",
//    "components": [{"type": "SoldierAI", "player": {"ref": "Camp/Goals/G2"}}],
//    "children": [{"name": "Body", "scale": [1.1, 1.1, 1.1]}]}
// The result is the base (itself expanded first) with
//   - "name" the derived template's own; references into the base ("Soldier_1/Body/...")
//     follow the new root name ("Soldier_2/Body/..."),
//   - "tag", "active", "position", "rotation", "scale" replaced where given,
//   - each listed component merged into the base's next component of the same type (its
//     fields replace the base's), or added when the base has no further one of that type,
//   - each listed child merged into the base's child of the same name by the same rules, or
//     added when the base has none.
// A chain of bases may be at most kMaxBaseDepth long and may not loop.
//
// Named clips. In an "Animation" component's "clips" list, an entry {"clip": "name"} is the
// clip of content/clips/<name>.json ({"name", "length", "wrapMode", "tracks"}); any other
// keys of the entry replace the file's ("name" to play it under another name).
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace dg {

class Resources;

inline constexpr int kMaxBaseDepth = 8;

/// Applies the base named by a template's JSON `j`, if any (bases come from the templates
/// folder of `r`'s content). False with one line prefixed by `label`.
bool apply_template_base(Resources& r, nlohmann::json& j, const std::string& label,
                         std::string& error);

/// Template `name` from `<content>/templates/<name>.json` with its bases applied and its
/// named clips filled in. False with one line naming the file when it cannot be read or
/// expanded; `exists` tells a missing file apart from a bad one.
bool read_template_json(Resources& r, const std::string& name, nlohmann::json& out, bool& exists,
                        std::string& error);

/// Fills in the named clips of every Animation component of the objects under `j` (an
/// object, or an array of objects). False with one line (prefixed by `label`) when a clip is
/// unknown or malformed.
bool expand_named_clips(Resources& r, nlohmann::json& j, const std::string& label,
                        std::string& error);

}  // namespace dg

// Builds objects from their JSON entries, as loader.h describes objects: name, tag, active,
// placement, components, children, and copies of templates placed by name. The builder
// creates every object and component first and fills the components' fields after, so that
// a reference may point at an object further down the file. It recurses only along object
// nesting, bounded by kMaxObjectDepth, and counts every object against the session's limit.
#pragma once

#include "platform/content/loader_context.h"

namespace dg::loading {

/// Builds the entries of a scene's "objects" array as top-level objects of the scene, then
/// fills their fields; false with ctx.error set at the first fault (what was built stays in
/// ctx.tops for the caller to remove).
bool build_scene_objects(LoadContext& ctx, const json& objects);

/// Builds one template file's object as a template root (ctx.template_root), then fills its
/// fields; false with ctx.error set at the first fault.
bool build_template_object(LoadContext& ctx, const json& object);

}  // namespace dg::loading

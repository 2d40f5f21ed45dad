// Fills a component's fields from its JSON entry, as loader.h describes field values:
// every key must name a field of the component's field list, with a value of the field's
// kind; references are resolved among the file's objects (or recorded as outside
// references of a template). The first fault sets the context's error, a line naming the
// file, object path, component and field.
#pragma once

#include <string>

#include "platform/content/loader_context.h"

namespace dg::loading {

/// Reads `entry` into `c` (on the object at `object_path`); false with ctx.error set.
bool read_component_fields(LoadContext& ctx, Component& c, const json& entry,
                           const std::string& object_path);

}  // namespace dg::loading
